// The Wayland client's connection, outputs and seat. Keys are kept by their
// Linux key codes and the keymap is never read (its fd is closed at once), so
// no keymap a client uploads can upset the saver. Not provided: more than one
// seat, repeat rates, output transforms.
#include "wayland/wayland_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fractional-scale-v1-client-protocol.h"
#include "runtime/long_options.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {
// One seat's devices and key state, passed as data to the seat, keyboard and pointer listeners.
// Key codes at or past kWaylandKeyCodes are never stored.
struct WaylandSeat {
  wl_seat* seat;
  wl_keyboard* keyboard;
  wl_pointer* pointer;
  wl_surface* keyboardFocus;
  bool keys[kWaylandKeyCodes];     // held now
  bool pressed[kWaylandKeyCodes];  // pressed since the keys were last read, so a quick tap counts
};

// The single connection's state. ConnectWayland empties it before connecting and after a failed
// attempt, and lost stays true once Check has seen the connection fail.
struct WaylandClient {
  wl_display* display;
  wl_registry* registry;
  wl_compositor* compositor;
  wl_shm* shm;
  xdg_wm_base* shell;
  wp_viewporter* viewporter;
  wp_fractional_scale_manager_v1* fractionalScale;
  std::vector<WaylandOutput*> outputs;
  WaylandSeat* seat;
  bool lost;
};
WaylandClient client;

// What the program asked of the client; kept across connections.
struct WaylandWishes {
  bool outputChosen;
  uint32_t chosenName;
  bool pointerHidden;
  // Every subscriber of each, in the order they subscribed.
  std::vector<void (*)(wl_surface*, bool)> focusChanged;
  std::vector<void (*)()> lost;
  std::vector<void (*)(WaylandOutput*)> outputChanged;
  std::vector<void (*)(WaylandOutput*)> outputRemoved;
};
WaylandWishes wishes;
bool compositorSilent = false;  // the last connection timed out
bool chosenOutputGone = false;  // the last connection found the chosen output gone

// Calls every subscriber; one may subscribe or leave while they are called.
template <typename... Arguments>
void Tell(const std::vector<void (*)(Arguments...)>& subscribers, Arguments... arguments) {
  // The list is copied first, so a subscriber that subscribes or unsubscribes while it is called
  // changes the vector, not the copy being walked; one added during the call is first told next
  // time.
  const std::vector<void (*)(Arguments...)> now = subscribers;
  for (void (*subscriber)(Arguments...) : now) subscriber(arguments...);
}

template <typename Function>
void Subscribe(std::vector<Function>* subscribers, Function f) {
  // A function already subscribed is not added twice, so it is told once per event.
  if (std::find(subscribers->begin(), subscribers->end(), f) == subscribers->end()) {
    subscribers->push_back(f);
  }
}

int64_t NowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Monotonic milliseconds, so deadlines do not move when the wall clock is changed.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void ForgetKeys(WaylandSeat* s) {
  std::memset(s->keys, 0, sizeof s->keys);
  std::memset(s->pressed, 0, sizeof s->pressed);
}

// The fd is handed to the client with the event, so it is closed here even though nothing reads
// it.
void OnKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
  close(fd);
}
void OnKeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array* held) {
  auto* s = static_cast<WaylandSeat*>(data);
  s->keyboardFocus = surface;
  ForgetKeys(s);
  // Keys already held when the surface gets the keyboard count as held.
  const auto* codes = static_cast<const uint32_t*>(held->data);
  // held is an array of uint32_t key codes, so its size in bytes over four gives the count; codes
  // past the tables are skipped.
  for (size_t i = 0; i < held->size / sizeof(uint32_t); ++i) {
    if (codes[i] < kWaylandKeyCodes) s->keys[codes[i]] = true;
  }
  Tell(wishes.focusChanged, surface, true);
}
void OnKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
  auto* s = static_cast<WaylandSeat*>(data);
  // Focus is cleared only if the surface leaving holds it, so a leave for an older surface does
  // not wipe a newer focus; keys are forgotten either way.
  if (s->keyboardFocus == surface) s->keyboardFocus = nullptr;
  ForgetKeys(s);
  Tell(wishes.focusChanged, surface, false);
}
void OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  auto* s = static_cast<WaylandSeat*>(data);
  if (key >= kWaylandKeyCodes) return;
  // A release sets keys false but leaves pressed set, so a press and release between two reads
  // still shows in WaylandKeyHeldOrTapped until ForgetWaylandKeyPresses.
  s->keys[key] = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  if (s->keys[key]) s->pressed[key] = true;
}
// libwayland calls a handler for every event the listener's version sends, so each slot gets one,
// empty where the event is not used.
void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {
    .keymap = OnKeymap,
    .enter = OnKeyboardEnter,
    .leave = OnKeyboardLeave,
    .key = OnKey,
    .modifiers = OnModifiers,
    .repeat_info = OnRepeatInfo,
};

// The cursor is set on every "enter": a compositor shows its own until told.
void OnPointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t,
                    wl_fixed_t) {
  // A null surface hides the cursor. The serial must be this enter's, so the cursor can only be
  // hidden here, not later.
  if (wishes.pointerHidden) {
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  }
}
void OnPointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void OnPointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void OnPointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnPointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void OnPointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {
    .enter = OnPointerEnter,
    .leave = OnPointerLeave,
    .motion = OnPointerMotion,
    .button = OnPointerButton,
    .axis = OnPointerAxis,
    .frame = OnPointerFrame,
    .axis_source = OnPointerAxisSource,
    .axis_stop = OnPointerAxisStop,
    .axis_discrete = OnPointerAxisDiscrete,
    .axis_value120 = OnPointerAxisValue120,
};

// Capabilities can change at any time: the keyboard and pointer are made when they appear and
// released when they go. A keyboard that goes also drops its focus and its keys.
void OnSeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto* s = static_cast<WaylandSeat*>(data);
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (keyboard && !s->keyboard) {
    s->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(s->keyboard, &kKeyboardListener, s);
  } else if (!keyboard && s->keyboard) {
    wl_keyboard_release(s->keyboard);
    s->keyboard = nullptr;
    s->keyboardFocus = nullptr;
    ForgetKeys(s);
  }
  if (pointer && !s->pointer) {
    s->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(s->pointer, &kPointerListener, s);
  } else if (!pointer && s->pointer) {
    wl_pointer_release(s->pointer);
    s->pointer = nullptr;
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {
    .capabilities = OnSeatCapabilities,
    .name = OnSeatName,
};

void OnOutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                      const char*, int32_t) {}
// Only the current mode counts. The size is clamped and held pending until done, so the size and
// the scale change together.
void OnOutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* o = static_cast<WaylandOutput*>(data);
  o->pendingWidth = ClampWaylandSide(width);
  o->pendingHeight = ClampWaylandSide(height);
}
// The mode and scale sent before it take effect together.
void OnOutputDone(void* data, wl_output*) {
  auto* o = static_cast<WaylandOutput*>(data);
  // Subscribers hear only of a real change. A fresh output starts at 0 x 0 with scale 1, so its
  // first done with a nonzero mode is reported.
  const bool changed =
      o->width != o->pendingWidth || o->height != o->pendingHeight || o->scale != o->pendingScale;
  o->width = o->pendingWidth;
  o->height = o->pendingHeight;
  o->scale = o->pendingScale;
  o->done = true;
  if (changed) Tell(wishes.outputChanged, o);
}
void OnOutputScale(void* data, wl_output*, int32_t factor) {
  // Clamped, so the scale is never below 1.
  static_cast<WaylandOutput*>(data)->pendingScale = ClampWaylandScale(factor);
}
void OnOutputText(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {
    .geometry = OnOutputGeometry,
    .mode = OnOutputMode,
    .done = OnOutputDone,
    .scale = OnOutputScale,
    .name = OnOutputText,
    .description = OnOutputText,
};

void OnPing(void*, xdg_wm_base* shell, uint32_t serial) {
  // The compositor pings to learn whether the client still answers; each ping gets its pong with
  // the same serial.
  xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShellListener = {
    .ping = OnPing,
};

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
  // Binds at the lower of the offered and wanted versions, e.g. offered 2 and wanted 3 binds
  // version 2, so no request newer than the compositor knows is sent.
  return static_cast<T*>(
      wl_registry_bind(registry, name, interface, offered < wanted ? offered : wanted));
}

void AddOutput(wl_registry* registry, uint32_t name, uint32_t version) {
  auto* o = new WaylandOutput{};
  o->globalName = name;
  // Scale 1 is the protocol's default when no scale event comes.
  o->scale = o->pendingScale = 1;
  // Version 2 for "done" and "scale"; version 3 for "release".
  o->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 3);
  wl_output_add_listener(o->output, &kOutputListener, o);
  client.outputs.push_back(o);
}

void DestroyOutput(WaylandOutput* o) {
  // wl_output_release, from version 3 on, tells the compositor as well; an older output can only
  // drop the proxy on this side.
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(o->output)) >= 3) {
    wl_output_release(o->output);
  } else {
    wl_output_destroy(o->output);
  }
  delete o;
}

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  // Globals below the versions needed are skipped, so a missing compositor or output is found and
  // reported by ConnectWayland.
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
    // Version 4 for damage in buffer pixels.
    client.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    client.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    client.shell = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
    xdg_wm_base_add_listener(client.shell, &kShellListener, nullptr);
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    client.viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    client.fractionalScale = Bind<wp_fractional_scale_manager_v1>(
        registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
    AddOutput(registry, name, version);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !client.seat) {
    // Only the first seat announced is taken; later ones are ignored.
    client.seat = new WaylandSeat{};
    // Version 5 for the keyboard's and the pointer's "release".
    client.seat->seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(client.seat->seat, &kSeatListener, client.seat);
  }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t name) {
  // Only outputs are tracked by name, so removing any other global does nothing. Subscribers hear
  // of the output while it is still whole, before it is erased and destroyed.
  auto found = std::find_if(client.outputs.begin(), client.outputs.end(),
                            [name](const WaylandOutput* o) { return o->globalName == name; });
  if (found == client.outputs.end()) return;
  WaylandOutput* o = *found;
  Tell(wishes.outputRemoved, o);
  client.outputs.erase(found);
  DestroyOutput(o);
}
const wl_registry_listener kRegistryListener = {
    .global = OnGlobal,
    .global_remove = OnGlobalRemove,
};

// Whether the connection still works after a call that returned `result`; the
// first time it does not, whoever watches hears so.
bool Check(int result) {
  // Once lost, the watchers are not told again.
  if (client.lost) return false;
  // EAGAIN only means the socket's buffer is full, not that the connection failed. A protocol
  // error recorded by the display counts as lost too.
  if ((result < 0 && errno != EAGAIN) || wl_display_get_error(client.display) != 0) {
    client.lost = true;
    Tell(wishes.lost);
  }
  return !client.lost;
}

// Reads what the socket holds, waiting up to `milliseconds` (-1: no limit) for
// it or for one of `others`, then handles it all; the others' revents are set.
bool ReadAndDispatch(int32_t milliseconds, pollfd* others, size_t count) {
  if (!client.display || client.lost) return false;
  wl_display* display = client.display;
  // prepare_read fails while events are queued, so they are dispatched first; only then may the
  // socket be read.
  while (wl_display_prepare_read(display) != 0) {
    if (!Check(wl_display_dispatch_pending(display))) return false;
  }
  // Requests go out before the wait, so the compositor can answer them. A prepared read must be
  // cancelled when the flush fails.
  if (!Check(wl_display_flush(display))) {
    wl_display_cancel_read(display);
    return false;
  }
  std::vector<pollfd> fds{pollfd{wl_display_get_fd(display), POLLIN, 0}};
  fds.insert(fds.end(), others, others + count);
  int ready;
  do {
    ready = poll(fds.data(), fds.size(), milliseconds);
  } while (ready < 0 && errno == EINTR && milliseconds < 0);
  // The others' revents are zero when poll timed out or failed, so flags from an earlier call
  // never show.
  for (size_t i = 0; i < count; ++i) others[i].revents = ready > 0 ? fds[i + 1].revents : 0;
  // Each prepared read ends in exactly one of read_events or cancel_read. HUP and ERR are read
  // too, so the failure reaches Check.
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    if (!Check(wl_display_read_events(display))) return false;
  } else {
    wl_display_cancel_read(display);
  }
  // Dispatching runs the listeners for what was read; the flush sends what they asked for, such as
  // a pong.
  return Check(wl_display_dispatch_pending(display)) && Check(wl_display_flush(display));
}

bool ReadAndDispatch(int32_t milliseconds) {
  return ReadAndDispatch(milliseconds, nullptr, 0);
}

// data is the bool that WaylandRoundTrip waits on.
void OnSyncDone(void* data, wl_callback*, uint32_t) {
  *static_cast<bool*>(data) = true;
}
const wl_callback_listener kSyncListener = {
    .done = OnSyncDone,
};

void Disconnect() {
  // Proxies are destroyed before the display they belong to disconnects. client itself is left for
  // the caller to empty.
  for (WaylandOutput* o : client.outputs) DestroyOutput(o);
  if (client.seat) {
    if (client.seat->keyboard) wl_keyboard_destroy(client.seat->keyboard);
    if (client.seat->pointer) wl_pointer_destroy(client.seat->pointer);
    wl_seat_destroy(client.seat->seat);
    delete client.seat;
  }
  wl_display_disconnect(client.display);
}

// A WAYLAND_DISPLAY starting with '/' is a path, so XDG_RUNTIME_DIR is not needed for it.
bool IsAbsoluteSocket() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && name[0] == '/';
}

// The socket's path, as libwayland finds it; false when it does not fit.
bool SocketPath(sockaddr_un* address) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) name = "wayland-0";
  std::string path = name;
  // Reached only through ConnectWayland, which has checked that XDG_RUNTIME_DIR is set whenever
  // the name is relative.
  if (name[0] != '/') path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  // sun_path needs room for the terminating zero, so a path as long as sun_path is refused.
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Connects the socket within `milliseconds`: a compositor whose listen backlog
// is full (hung, stopped) keeps a plain connect waiting for ever; a Unix
// socket's connect gives up after its send timeout. -1 with errno set otherwise.
int ConnectSocket(int32_t milliseconds) {
  sockaddr_un address;
  if (!SocketPath(&address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // e.g. 2500 ms becomes 2 s and 500000 microseconds.
  timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
  const timeval none{0, 0};
  int connected = -1;
  // The send timeout bounds connect. It is cleared after a connect succeeds, so it does not apply
  // to the connection's later writes.
  if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0) {
    do {
      connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected < 0 && errno == EINTR);
  }
  // errno is kept across close. ConnectWayland reads an EAGAIN here as a compositor that did not
  // accept in time.
  if (connected < 0 || setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// libwayland's own lines, as the program's: one line each, escaped, with its name.
void LogLibraryLine(const char* format, va_list arguments) {
  char line[512];
  // Longer lines are cut to 511 characters. Trailing newlines are dropped, since one is written
  // back.
  std::vsnprintf(line, sizeof line, format, arguments);
  std::string_view text = line;
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const std::string quoted = QuotedText(text);
  // The first and last characters of the quoted text are dropped, keeping its escaping without the
  // surrounding marks.
  std::fprintf(stderr, "vennark: libwayland: %s\n", quoted.substr(1, quoted.size() - 2).c_str());
}

// For messages: the socket's name as the user gave it, quoted.
std::string SocketName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return QuotedText(name && *name ? name : "wayland-0");
}
}  // namespace

int32_t ClampWaylandSide(int32_t side) {
  // Sizes the compositor sends stay within 0 and kWaylandLargestToldSide; a negative size becomes
  // 0.
  return std::clamp(side, 0, kWaylandLargestToldSide);
}

int32_t ClampWaylandScale(int32_t scale) {
  return std::clamp(scale, 1, kWaylandLargestScale);
}

bool ConnectWayland(std::string* problem) {
  // Calling again while connected does nothing and reports success.
  if (client.display) return true;
  client = WaylandClient{};
  compositorSilent = chosenOutputGone = false;
  // libwayland would print a line of its own for this.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!IsAbsoluteSocket() && (!runtime || !*runtime)) {
    *problem = std::string("cannot connect to the Wayland compositor ") + SocketName() +
               ": XDG_RUNTIME_DIR is not set";
    return false;
  }
  wl_log_set_handler_client(LogLibraryLine);
  // One deadline covers the connect and both round trips, so the attempt as a whole stays within
  // about kWaylandAnswerMilliseconds.
  const int64_t deadline = NowMilliseconds() + kWaylandAnswerMilliseconds;
  const int fd = ConnectSocket(kWaylandAnswerMilliseconds);
  // errno is taken at once, before wl_display_connect_to_fd can change it.
  const int error = errno;
  client.display = fd >= 0 ? wl_display_connect_to_fd(fd) : nullptr;
  if (!client.display) {
    if (fd >= 0) close(fd);
    // Only a connect that timed out counts as a silent compositor; a refused or missing socket
    // does not.
    compositorSilent = fd < 0 && error == EAGAIN;
    *problem = compositorSilent ? std::string("the Wayland compositor ") + SocketName() +
                                      " did not accept the connection within " +
                                      std::to_string(kWaylandAnswerMilliseconds / 1000) + " s"
                                : std::string("cannot connect to the Wayland compositor ") +
                                      SocketName() + ": " + std::strerror(fd < 0 ? error : errno);
    return false;
  }
  client.registry = wl_display_get_registry(client.display);
  wl_registry_add_listener(client.registry, &kRegistryListener, nullptr);
  // The globals, then what they announce (the outputs' modes, the seat's devices).
  bool answered = true;
  // Each round trip gets the time left, clamped at zero; with zero left it still polls once
  // without waiting.
  for (int round = 0; round < 2 && answered; ++round) {
    answered =
        WaylandRoundTrip(static_cast<int32_t>(std::max<int64_t>(deadline - NowMilliseconds(), 0)));
  }
  WaylandOutput* chosen = WaylandChosenOutput();
  // A connection that was lost is reported as closed, never as silent.
  compositorSilent = !answered && !client.lost;
  if (!answered) {
    *problem =
        client.lost
            ? std::string("the Wayland compositor ") + SocketName() + " closed the connection"
            : std::string("the Wayland compositor ") + SocketName() + " did not answer within " +
                  std::to_string(kWaylandAnswerMilliseconds / 1000) + " s";
  } else if (!client.compositor || !client.shm || !client.shell) {
    *problem =
        "the Wayland compositor offers no shared-memory windows (wl_compositor 4, wl_shm, "
        "xdg_wm_base)";
  } else if (!chosen || chosen->width <= 0 || chosen->height <= 0) {
    // Gone only when an output was chosen and is missing; a chosen output that has no size yet is
    // not gone.
    chosenOutputGone = wishes.outputChosen && !chosen;
    *problem = wishes.outputChosen ? "the Wayland output the saver was started for is gone"
                                   : "the Wayland compositor has no output to show the saver on";
  } else {
    return true;
  }
  // Every failure ends here, with client emptied, so the next ConnectWayland starts afresh.
  Disconnect();
  client = WaylandClient{};
  return false;
}

bool WaylandCompositorSilent() {
  return compositorSilent;
}

bool WaylandConnected() {
  return client.display != nullptr;
}

bool DispatchWaylandEvents() {
  return ReadAndDispatch(0);
}

bool FlushWaylandRequests() {
  // Only sends; whatever the compositor has sent waits for the next dispatch.
  return client.display && Check(wl_display_flush(client.display));
}

bool WaitForWaylandEvents(int32_t milliseconds) {
  return ReadAndDispatch(milliseconds);
}

bool WaitForWaylandEventsOr(pollfd* others, size_t count, int32_t milliseconds) {
  return ReadAndDispatch(milliseconds, others, count);
}

bool WaylandRoundTrip(int32_t milliseconds) {
  if (!client.display || client.lost) return false;
  bool done = false;
  wl_callback* sync = wl_display_sync(client.display);
  wl_callback_add_listener(sync, &kSyncListener, &done);
  const int64_t deadline = NowMilliseconds() + milliseconds;
  // One ReadAndDispatch can return on other events before the sync's done, so it loops; left is
  // measured again each pass, and at zero one last read without waiting is made.
  for (int64_t left = milliseconds; !done && left >= 0; left = deadline - NowMilliseconds()) {
    if (!ReadAndDispatch(static_cast<int32_t>(left))) break;
  }
  // The callback is destroyed whether or not done came, so a late done reaches no listener.
  wl_callback_destroy(sync);
  return done;
}

void WatchWaylandConnectionLoss(void (*lost)()) {
  Subscribe(&wishes.lost, lost);
}

wl_compositor* WaylandCompositor() {
  return client.compositor;
}
wl_shm* WaylandShm() {
  return client.shm;
}
xdg_wm_base* WaylandShell() {
  return client.shell;
}
wp_viewporter* WaylandViewporter() {
  return client.viewporter;
}
wp_fractional_scale_manager_v1* WaylandFractionalScaleManager() {
  return client.fractionalScale;
}

const std::vector<WaylandOutput*>& WaylandOutputs() {
  return client.outputs;
}

void WatchWaylandOutputChanges(void (*changed)(WaylandOutput*)) {
  Subscribe(&wishes.outputChanged, changed);
}

void WatchWaylandOutputRemoval(void (*removed)(WaylandOutput*)) {
  Subscribe(&wishes.outputRemoved, removed);
}

void UnwatchWaylandOutputRemoval(void (*removed)(WaylandOutput*)) {
  // std::erase removes it wherever it is; because Tell walks a copy, this may run from inside a
  // removal handler.
  std::erase(wishes.outputRemoved, removed);
}

void ChooseWaylandOutput(uint32_t name) {
  // Kept across connections; from now on WaylandChosenOutput matches only this global name.
  wishes.outputChosen = true;
  wishes.chosenName = name;
}

bool WaylandChosenOutputGone() {
  return chosenOutputGone;
}

WaylandOutput* WaylandChosenOutput() {
  for (WaylandOutput* o : client.outputs) {
    // With no output chosen, the first output announced is taken.
    if (!wishes.outputChosen || o->globalName == wishes.chosenName) return o;
  }
  return nullptr;
}

wl_surface* WaylandKeyboardFocus() {
  return client.seat ? client.seat->keyboardFocus : nullptr;
}

bool WaylandKeyHeldOrTapped(uint32_t code) {
  // True for a key held now or tapped since the last ForgetWaylandKeyPresses.
  return client.seat && code < kWaylandKeyCodes &&
         (client.seat->keys[code] || client.seat->pressed[code]);
}

void ForgetWaylandKeyPresses() {
  if (client.seat) std::memset(client.seat->pressed, 0, sizeof client.seat->pressed);
}

void ForgetWaylandSurface(wl_surface* surface) {
  // For a surface about to go away, so WaylandKeyboardFocus stops returning it.
  if (client.seat && client.seat->keyboardFocus == surface) client.seat->keyboardFocus = nullptr;
}

void WatchWaylandKeyboardFocus(void (*changed)(wl_surface*, bool)) {
  Subscribe(&wishes.focusChanged, changed);
}

void HideWaylandPointer(bool hide) {
  // Takes effect at the next pointer enter; a pointer already on the surface keeps the cursor it
  // has.
  wishes.pointerHidden = hide;
}
