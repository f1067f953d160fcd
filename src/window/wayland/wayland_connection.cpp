// Binds the Wayland connection: the registry's globals, the first output's mode
// and scale, and the seat. Keys are kept by their Linux key codes and the keymap
// is never read (its fd is closed at once), so no keymap a client uploads can
// upset the saver. Not provided: more than one seat or output, repeat rates.
#include "window/wayland/wayland_connection.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {
// All connection state lives in this one global. ConnectWayland resets it by value-initializing,
// which makes every pointer null, every number 0 and every flag false.
struct WaylandConnection {
  wl_display* display;
  wl_registry* registry;
  wl_compositor* compositor;
  wl_shm* shm;
  xdg_wm_base* shell;
  wp_viewporter* viewporter;
  wp_fractional_scale_manager_v1* fractionalScale;
  wl_output* output;
  // The current mode's size and the scale factor of the one output that is kept. The scale is 1
  // until the output sends a positive factor.
  int32_t outputWidth, outputHeight, outputScale;
  wl_seat* seat;
  wl_keyboard* keyboard;
  wl_pointer* pointer;
  wl_surface* keyboardFocus;
  // Both arrays are indexed by Linux key code; a code at or beyond kWaylandKeyCodes is dropped
  // everywhere.
  bool keys[kWaylandKeyCodes];     // held now
  bool pressed[kWaylandKeyCodes];  // pressed since the keys were last read, so a quick tap counts
  bool pointerHidden;
  // Set by Check the first time a call fails. It then stays set while the display is kept, and
  // every later Check returns false.
  bool lost;
  void (*focusChanged)(wl_surface*, bool);
  void (*lostHook)();
};
WaylandConnection connection;

// Clears held and pressed keys. Entering, leaving and losing the keyboard all call this, so keys
// pressed while another surface had the keyboard do not remain set.
void ForgetKeys() {
  std::memset(connection.keys, 0, sizeof connection.keys);
  std::memset(connection.pressed, 0, sizeof connection.pressed);
}

void OnKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
  // The receiving client owns the keymap fd, so closing it here keeps it from staying open.
  close(fd);
}
void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface* surface, wl_array* held) {
  connection.keyboardFocus = surface;
  ForgetKeys();
  // Keys already held when the surface gets the keyboard count as held.
  const auto* codes = static_cast<const uint32_t*>(held->data);
  // The array size is in bytes, so the number of key codes is size / sizeof(uint32_t). Codes in
  // the held list set only keys, not pressed.
  for (size_t i = 0; i < held->size / sizeof(uint32_t); ++i) {
    if (codes[i] < kWaylandKeyCodes) connection.keys[codes[i]] = true;
  }
  // Called after the keys are reset, so the watcher already sees the new key state.
  if (connection.focusChanged) connection.focusChanged(surface, true);
}
void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface* surface) {
  // Focus is cleared only when the surface that leaves is the recorded one. The keys are forgotten
  // either way.
  if (connection.keyboardFocus == surface) connection.keyboardFocus = nullptr;
  ForgetKeys();
  if (connection.focusChanged) connection.focusChanged(surface, false);
}
void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  if (key >= kWaylandKeyCodes) return;
  // A release clears keys but leaves pressed set until ForgetWaylandKeyPresses, so a press and
  // release between two reads still counts as held.
  connection.keys[key] = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  if (connection.keys[key]) connection.pressed[key] = true;
}
// Modifier state and repeat settings are not used; keys are read only by code.
void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

void OnPointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t,
                    wl_fixed_t) {
  // The cursor can only be set with the serial of an enter, so hiding takes effect when the
  // pointer next enters a surface. A null surface means no cursor.
  if (connection.pointerHidden) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
// Every pointer event other than enter is ignored; the pointer is used only to hide the cursor.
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
    OnPointerEnter,        OnPointerLeave,       OnPointerMotion,     OnPointerButton,
    OnPointerAxis,         OnPointerFrame,       OnPointerAxisSource, OnPointerAxisStop,
    OnPointerAxisDiscrete, OnPointerAxisValue120};

// The compositor can send capabilities again at any time, so each device is made when it appears
// and destroyed when it goes. Dropping the keyboard also clears the focus and the keys.
void OnSeatCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (keyboard && !connection.keyboard) {
    connection.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(connection.keyboard, &kKeyboardListener, nullptr);
  } else if (!keyboard && connection.keyboard) {
    wl_keyboard_destroy(connection.keyboard);
    connection.keyboard = nullptr;
    connection.keyboardFocus = nullptr;
    ForgetKeys();
  }
  if (pointer && !connection.pointer) {
    connection.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(connection.pointer, &kPointerListener, nullptr);
  } else if (!pointer && connection.pointer) {
    wl_pointer_destroy(connection.pointer);
    connection.pointer = nullptr;
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};

void OnOutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                      const char*, int32_t) {}
void OnOutputMode(void*, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  // Only the current mode is kept; other modes the output lists are ignored.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  connection.outputWidth = width;
  connection.outputHeight = height;
}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void*, wl_output*, int32_t factor) {
  // A factor of 0 or below is stored as 1.
  connection.outputScale = factor > 0 ? factor : 1;
}
void OnOutputText(void*, wl_output*, const char*) {}
// The last two events, name and description, share the one ignoring handler.
const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale,    OnOutputText, OnOutputText};

void OnPing(void*, xdg_wm_base* shell, uint32_t serial) {
  // The ping must be answered with the same serial, or the compositor can treat the client as
  // unresponsive.
  xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShellListener = {OnPing};

// Binds at the lower of the version offered and the version wanted; for example offered 7 and
// wanted 5 give 5, while offered 3 gives 3.
template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
  return static_cast<T*>(
      wl_registry_bind(registry, name, interface, offered < wanted ? offered : wanted));
}

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  // A compositor below version 4 is not bound, so the compositor stays null and ConnectWayland
  // fails.
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
    // Version 4 for damage in buffer pixels.
    connection.compositor =
        Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    connection.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    connection.shell = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
    xdg_wm_base_add_listener(connection.shell, &kShellListener, nullptr);
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    connection.viewporter =
        Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    connection.fractionalScale = Bind<wp_fractional_scale_manager_v1>(
        registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !connection.output) {
    connection.output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    wl_output_add_listener(connection.output, &kOutputListener, nullptr);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !connection.seat) {
    connection.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(connection.seat, &kSeatListener, nullptr);
  }
}
// Removed globals are ignored, so a removed output or seat keeps its bound object.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Whether the connection still works after a call that returned `result`; the
// first time it does not, whoever watches hears so.
bool Check(int result) {
  // Once the connection is lost, the hook is not called again and every call reports failure.
  if (connection.lost) return false;
  // EAGAIN from a flush means the socket is full for now, not broken. A protocol error is seen
  // through wl_display_get_error even when the call itself succeeded.
  if ((result < 0 && errno != EAGAIN) || wl_display_get_error(connection.display) != 0) {
    connection.lost = true;
    if (connection.lostHook) connection.lostHook();
  }
  return !connection.lost;
}

// Reads what the socket holds, waiting up to `milliseconds`, then handles it all.
bool ReadAndDispatch(int32_t milliseconds) {
  if (!connection.display || connection.lost) return false;
  wl_display* display = connection.display;
  // Preparing a read fails while events are still queued, so those are dispatched first and the
  // prepare is tried again.
  while (wl_display_prepare_read(display) != 0) {
    if (!Check(wl_display_dispatch_pending(display))) return false;
  }
  // Requests are flushed so the compositor has them before the wait. A prepared read must end in
  // either a read or a cancel, so it is cancelled on this path too.
  if (!Check(wl_display_flush(display))) {
    wl_display_cancel_read(display);
    return false;
  }
  pollfd socket{wl_display_get_fd(display), POLLIN, 0};
  // A timeout or a poll error cancels the read; 0 milliseconds only checks for data without
  // waiting.
  if (poll(&socket, 1, milliseconds) > 0) {
    if (!Check(wl_display_read_events(display))) return false;
  } else {
    wl_display_cancel_read(display);
  }
  // Handles what the read brought, then sends any requests the handlers made, such as pongs.
  return Check(wl_display_dispatch_pending(display)) && Check(wl_display_flush(display));
}
}  // namespace

// Returns true at once while a display is held, even one that is lost. The watcher of loss is kept
// across the reset, so it can be set before connecting. problem is written only on failure.
bool ConnectWayland(std::string* problem) {
  if (connection.display) return true;
  void (*lostHook)() = connection.lostHook;
  connection = WaylandConnection{};
  connection.lostHook = lostHook;
  connection.outputScale = 1;
  // A null name makes libwayland pick the socket from the environment.
  connection.display = wl_display_connect(nullptr);
  if (!connection.display) {
    *problem = std::string("cannot connect to the Wayland compositor: ") + std::strerror(errno);
    return false;
  }
  connection.registry = wl_display_get_registry(connection.display);
  wl_registry_add_listener(connection.registry, &kRegistryListener, nullptr);
  // The globals, then what they announce (the output's mode, the seat's devices).
  if (wl_display_roundtrip(connection.display) < 0 ||
      wl_display_roundtrip(connection.display) < 0) {
    *problem = "the Wayland compositor stopped answering";
  } else if (!connection.compositor || !connection.shm || !connection.shell) {
    *problem =
        "the Wayland compositor offers no shared-memory windows (wl_compositor 4, wl_shm, "
        "xdg_wm_base)";
  } else if (!connection.output || connection.outputWidth <= 0 || connection.outputHeight <= 0) {
    *problem = "the Wayland compositor has no output to show the saver on";
  } else {
    return true;
  }
  // Every failure after the display opened comes here with problem already set. It disconnects and
  // resets all state, so nothing half-bound is kept.
  wl_display_disconnect(connection.display);
  connection = WaylandConnection{};
  return false;
}

// Also true for a lost connection, until a failed connect resets the state.
bool WaylandConnected() {
  return connection.display != nullptr;
}

bool DispatchWaylandEvents() {
  // Waits 0 milliseconds, so this handles only what has already arrived.
  return ReadAndDispatch(0);
}

bool FlushWaylandRequests() {
  // False when there is no display or when the connection is lost.
  return connection.display && Check(wl_display_flush(connection.display));
}

bool WaitForWaylandEvents(int32_t milliseconds) {
  return ReadAndDispatch(milliseconds);
}

bool WaylandConnectionLost() {
  // Reports loss only while a display is held.
  return connection.display && connection.lost;
}

wl_display* WaylandDisplay() {
  return connection.display;
}
wl_compositor* WaylandCompositor() {
  return connection.compositor;
}
wl_shm* WaylandShm() {
  return connection.shm;
}
xdg_wm_base* WaylandShell() {
  return connection.shell;
}
wp_viewporter* WaylandViewporter() {
  return connection.viewporter;
}
wp_fractional_scale_manager_v1* WaylandFractionalScaleManager() {
  return connection.fractionalScale;
}
wl_output* WaylandOutput() {
  return connection.output;
}
int32_t WaylandOutputWidth() {
  return connection.outputWidth;
}
int32_t WaylandOutputHeight() {
  return connection.outputHeight;
}
int32_t WaylandOutputScale() {
  return connection.outputScale;
}

wl_surface* WaylandKeyboardFocus() {
  return connection.keyboardFocus;
}

bool WaylandKeyHeld(uint32_t code) {
  // True when the key is held now or was pressed since the last ForgetWaylandKeyPresses; false for
  // any code out of range.
  return code < kWaylandKeyCodes && (connection.keys[code] || connection.pressed[code]);
}

void ForgetWaylandKeyPresses() {
  // Keys still held stay held; only the record of presses is cleared.
  std::memset(connection.pressed, 0, sizeof connection.pressed);
}

void WatchWaylandKeyboardFocus(void (*changed)(wl_surface*, bool)) {
  // Keeps one watcher, replacing any earlier one; null stops the calls.
  connection.focusChanged = changed;
}

void WatchWaylandConnectionLoss(void (*lost)()) {
  connection.lostHook = lost;
}

void HideWaylandPointer(bool hide) {
  // Only the flag changes here; the cursor is hidden at the pointer's next enter.
  connection.pointerHidden = hide;
}
