// Binds the Wayland idle protocols: ext_idle_notifier_v1 where the compositor
// offers it, else org_kde_kwin_idle. One notification per seat; the user is
// idle when every seat is, and active again when any seat resumes. The
// compositor applies its idle inhibitors (zwp_idle_inhibitor_v1) to both.
#include <poll.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "idle/idle_source.h"
#include "wayland-client.h"

namespace {
struct WaylandIdle;

// One per wl_seat global. `name` is the registry name, which OnGlobalRemove uses to find the seat.
// At most one of `notification` and `timeout` is set, after WatchSeat, depending on which protocol
// was kept.
struct IdleSeat {
  WaylandIdle* owner = nullptr;
  uint32_t name = 0;
  wl_seat* seat = nullptr;
  ext_idle_notification_v1* notification = nullptr;  // with ext_idle_notifier_v1
  org_kde_kwin_idle_timeout* timeout = nullptr;      // with org_kde_kwin_idle
  bool idle = false;
};

// Seats are held through unique_ptr, so each IdleSeat keeps its address when the vector grows.
// Listeners were given that address as their data.
struct WaylandIdle {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  ext_idle_notifier_v1* notifier = nullptr;
  org_kde_kwin_idle* kdeIdle = nullptr;
  uint32_t milliseconds = 0;
  IdleListener listener{};
  bool reportedIdle = false;
  bool watching = false;  // the notifier is chosen: seats get notifications as they come
  std::vector<std::unique_ptr<IdleSeat>> seats;
};

// An empty seat list counts as not idle, so losing the last seat never reports idle.
bool AllSeatsIdle(const WaylandIdle* w) {
  for (const auto& s : w->seats) {
    if (!s->idle) return false;
  }
  return !w->seats.empty();
}

// Idle is reported once, when the last seat still active goes idle. For example, with two seats
// the first idled does nothing and the second reports idle. reportedIdle stops any repeat until a
// resume.
void SeatIdled(IdleSeat* s) {
  s->idle = true;
  WaylandIdle* w = s->owner;
  if (w->reportedIdle || !AllSeatsIdle(w)) return;
  w->reportedIdle = true;
  w->listener.idle(w->listener.data);
}

// Any single seat resuming ends a reported idle, even while other seats stay idle.
void SeatResumed(IdleSeat* s) {
  s->idle = false;
  WaylandIdle* w = s->owner;
  if (!w->reportedIdle) return;
  w->reportedIdle = false;
  w->listener.active(w->listener.data);
}

void OnIdled(void* data, ext_idle_notification_v1*) {
  SeatIdled(static_cast<IdleSeat*>(data));
}

void OnResumed(void* data, ext_idle_notification_v1*) {
  SeatResumed(static_cast<IdleSeat*>(data));
}

constexpr ext_idle_notification_v1_listener kNotificationListener = {
    .idled = OnIdled,
    .resumed = OnResumed,
};

void OnKdeIdle(void* data, org_kde_kwin_idle_timeout*) {
  SeatIdled(static_cast<IdleSeat*>(data));
}

void OnKdeResumed(void* data, org_kde_kwin_idle_timeout*) {
  SeatResumed(static_cast<IdleSeat*>(data));
}

constexpr org_kde_kwin_idle_timeout_listener kKdeTimeoutListener = {
    .idle = OnKdeIdle,
    .resumed = OnKdeResumed,
};

// Needs a bound notifier or kdeIdle. Where both exist, OpenWaylandIdle has already dropped
// kdeIdle, so only one protocol is ever used.
void WatchSeat(WaylandIdle* w, IdleSeat* s) {
  if (w->notifier) {
    s->notification =
        ext_idle_notifier_v1_get_idle_notification(w->notifier, w->milliseconds, s->seat);
    ext_idle_notification_v1_add_listener(s->notification, &kNotificationListener, s);
  } else {
    s->timeout = org_kde_kwin_idle_get_idle_timeout(w->kdeIdle, s->seat, w->milliseconds);
    org_kde_kwin_idle_timeout_add_listener(s->timeout, &kKdeTimeoutListener, s);
  }
}

// Frees only the protocol objects; the IdleSeat itself goes with its unique_ptr.
void DestroySeat(IdleSeat* s) {
  if (s->notification) ext_idle_notification_v1_destroy(s->notification);
  if (s->timeout) org_kde_kwin_idle_timeout_release(s->timeout);
  if (s->seat) wl_seat_destroy(s->seat);
}

// Each interface is bound at version 1. During the first roundtrip `watching` is false, so seats
// are only bound there and watched later by OpenWaylandIdle. Seats announced after that are
// watched at once.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* w = static_cast<WaylandIdle*>(data);
  if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    w->notifier = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    w->kdeIdle = static_cast<org_kde_kwin_idle*>(
        wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
    auto s = std::make_unique<IdleSeat>();
    s->owner = w;
    s->name = name;
    s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (w->watching) WatchSeat(w, s.get());
    w->seats.push_back(std::move(s));
  }
}

// Globals other than seats are ignored. Erasing inside the loop is fine because the function
// returns straight after.
void OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
  auto* w = static_cast<WaylandIdle*>(data);
  for (auto it = w->seats.begin(); it != w->seats.end(); ++it) {
    if ((*it)->name != name) continue;
    DestroySeat(it->get());
    w->seats.erase(it);
    // The seat that kept the others from counting as idle may be the one gone.
    if (!w->reportedIdle && AllSeatsIdle(w)) {
      w->reportedIdle = true;
      w->listener.idle(w->listener.data);
    }
    return;
  }
}

constexpr wl_registry_listener kRegistryListener = {
    .global = OnGlobal,
    .global_remove = OnGlobalRemove,
};

// Also used on half-opened state, so every member is checked before it is destroyed. Seat objects
// go before the notifier they were created from, and the display goes last.
void CloseWaylandIdle(void* connection) {
  auto* w = static_cast<WaylandIdle*>(connection);
  for (auto& s : w->seats) DestroySeat(s.get());
  w->seats.clear();
  if (w->notifier) ext_idle_notifier_v1_destroy(w->notifier);
  if (w->kdeIdle) org_kde_kwin_idle_destroy(w->kdeIdle);
  if (w->registry) wl_registry_destroy(w->registry);
  if (w->display) wl_display_disconnect(w->display);
  delete w;
}

// Events already in the client queue, such as those read by a roundtrip or by another dispatch,
// would not wake poll, so they are handled here first. The wait has no timeout: only the socket
// wakes it.
bool PrepareWaylandIdle(void* connection, pollfd* fd, int* timeout) {
  auto* w = static_cast<WaylandIdle*>(connection);
  if (wl_display_dispatch_pending(w->display) < 0) return false;
  // A full socket (EAGAIN) is sent on the next turn; other errors are a lost compositor.
  if (wl_display_flush(w->display) < 0 && errno != EAGAIN) return false;
  fd->fd = wl_display_get_fd(w->display);
  fd->events = POLLIN;
  *timeout = -1;
  return true;
}

// Without readiness nothing is read. POLLERR or POLLHUP make wl_display_dispatch fail, which
// reports the compositor as lost.
bool DispatchWaylandIdle(void* connection, short revents) {
  auto* w = static_cast<WaylandIdle*>(connection);
  if (!(revents & (POLLIN | POLLERR | POLLHUP))) return true;
  return wl_display_dispatch(w->display) >= 0;
}

const char* WaylandIdleLost(void*) {
  return "the Wayland compositor";
}
}  // namespace

bool OpenWaylandIdle(uint32_t milliseconds, const IdleListener& listener, IdleSource* source,
                     std::string* problem) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // No Wayland session: a silent false, so another opener can be tried.
  if (!name || !*name) return false;
  auto* w = new WaylandIdle;
  w->milliseconds = milliseconds;
  w->listener = listener;
  w->display = wl_display_connect(nullptr);
  if (!w->display) {
    CloseWaylandIdle(w);
    return false;
  }
  w->registry = wl_display_get_registry(w->display);
  wl_registry_add_listener(w->registry, &kRegistryListener, w);
  // The roundtrip delivers the current globals to OnGlobal, filling notifier, kdeIdle and seats.
  if (wl_display_roundtrip(w->display) < 0) {
    *problem = "the Wayland compositor did not answer";
    CloseWaylandIdle(w);
    return false;
  }
  // A compositor without either idle protocol, or without seats, is not an error worth reporting,
  // so problem stays empty.
  if ((!w->notifier && !w->kdeIdle) || w->seats.empty()) {
    CloseWaylandIdle(w);
    return false;
  }
  // One protocol is enough; the newer one where both are offered.
  if (w->notifier && w->kdeIdle) {
    org_kde_kwin_idle_destroy(w->kdeIdle);
    w->kdeIdle = nullptr;
  }
  // Set before the loop, so a seat announced later is watched in OnGlobal and every current one is
  // watched here.
  w->watching = true;
  for (auto& s : w->seats) WatchSeat(w, s.get());
  source->name =
      w->notifier ? ext_idle_notifier_v1_interface.name : org_kde_kwin_idle_interface.name;
  source->connection = w;
  source->prepare = PrepareWaylandIdle;
  source->dispatch = DispatchWaylandIdle;
  source->lost = WaylandIdleLost;
  source->close = CloseWaylandIdle;
  return true;
}
