// Binds GNOME's idle monitor, org.gnome.Mutter.IdleMonitor on the session bus,
// through sd-bus of libsystemd: a small C library whose connection is one file
// descriptor that joins the idle mode's poll as it is. One idle watch fires
// each time the user has been idle for the time asked; a user-active watch,
// added then, fires once at the next input. Where gnome-session runs, its idle
// inhibitors (org.gnome.SessionManager's IsInhibited with the idle flag) keep
// idle from being reported until the last one is removed. mutter 43 already
// holds its idle watches while gnome-session inhibits idle; the check is for
// an idle monitor that does not.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdint>
#include <string>

#include "idle/idle_source.h"

namespace {
constexpr const char* kMonitorName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kMonitorInterface = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kSessionName = "org.gnome.SessionManager";
constexpr const char* kSessionPath = "/org/gnome/SessionManager";
constexpr const char* kSessionInterface = "org.gnome.SessionManager";
constexpr uint32_t kInhibitIdle = 8;  // GsmInhibitorFlag: idle

struct MutterIdle {
  sd_bus* bus = nullptr;
  uint32_t milliseconds = 0;
  IdleListener listener{};
  uint32_t idleWatch = 0;
  uint32_t activeWatch = 0;
  bool idle = false;         // idle was reported; the active watch waits for input
  bool inhibited = false;    // the idle watch fired while idle was inhibited
  bool monitorGone = false;  // the idle monitor's name lost its owner
};

// The user's idle time in milliseconds, or -1 where the monitor does not answer.
int64_t IdleTime(MutterIdle* m) {
  sd_bus_message* reply = nullptr;
  uint64_t time = 0;
  int r = sd_bus_call_method(m->bus, kMonitorName, kMonitorPath, kMonitorInterface, "GetIdletime",
                             nullptr, &reply, "");
  if (r >= 0) r = sd_bus_message_read(reply, "t", &time);
  sd_bus_message_unref(reply);
  return r >= 0 ? static_cast<int64_t>(time) : -1;
}

// Whether gnome-session holds an idle inhibitor; no where it does not run.
bool IdleInhibited(MutterIdle* m) {
  sd_bus_message* reply = nullptr;
  int inhibited = 0;
  int r = sd_bus_call_method(m->bus, kSessionName, kSessionPath, kSessionInterface, "IsInhibited",
                             nullptr, &reply, "u", kInhibitIdle);
  if (r >= 0) r = sd_bus_message_read(reply, "b", &inhibited);
  sd_bus_message_unref(reply);
  return r >= 0 && inhibited;
}

uint32_t AddWatch(MutterIdle* m, const char* method, const char* types, uint64_t interval) {
  sd_bus_message* reply = nullptr;
  uint32_t id = 0;
  int r = *types ? sd_bus_call_method(m->bus, kMonitorName, kMonitorPath, kMonitorInterface, method,
                                      nullptr, &reply, types, interval)
                 : sd_bus_call_method(m->bus, kMonitorName, kMonitorPath, kMonitorInterface, method,
                                      nullptr, &reply, "");
  if (r >= 0) r = sd_bus_message_read(reply, "u", &id);
  sd_bus_message_unref(reply);
  return r >= 0 ? id : 0;
}

void BecomeIdle(MutterIdle* m) {
  if (IdleInhibited(m)) {
    m->inhibited = true;
    return;
  }
  m->inhibited = false;
  m->idle = true;
  m->activeWatch = AddWatch(m, "AddUserActiveWatch", "", 0);
  m->listener.idle(m->listener.data);
  // Input between the idle watch and the active watch would go unseen.
  const int64_t time = IdleTime(m);
  if (m->idle && time >= 0 && time < m->milliseconds) {
    m->idle = false;
    m->listener.active(m->listener.data);
  }
}

int OnWatchFired(sd_bus_message* message, void* data, sd_bus_error*) {
  auto* m = static_cast<MutterIdle*>(data);
  uint32_t id = 0;
  if (sd_bus_message_read(message, "u", &id) < 0) return 0;
  if (id == m->idleWatch && !m->idle) {
    BecomeIdle(m);
  } else if (id == m->activeWatch && m->activeWatch) {
    m->activeWatch = 0;  // a user-active watch fires once
    if (!m->idle) return 0;
    m->idle = false;
    m->listener.active(m->listener.data);
  }
  return 0;
}

int OnInhibitorRemoved(sd_bus_message*, void* data, sd_bus_error*) {
  auto* m = static_cast<MutterIdle*>(data);
  // Idle all along while it was inhibited: idle now. After input the idle
  // watch fires again in its time.
  if (m->inhibited && !m->idle && IdleTime(m) >= m->milliseconds) BecomeIdle(m);
  return 0;
}

int OnNameOwnerChanged(sd_bus_message* message, void* data, sd_bus_error*) {
  auto* m = static_cast<MutterIdle*>(data);
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0) return 0;
  if (std::string(name) == kMonitorName && (!after || !*after)) m->monitorGone = true;
  return 0;
}

bool ProcessAll(MutterIdle* m) {
  int r;
  while ((r = sd_bus_process(m->bus, nullptr)) > 0) {
  }
  return r >= 0 && !m->monitorGone;
}

bool PrepareMutterIdle(void* connection, pollfd* fd, int* timeout) {
  auto* m = static_cast<MutterIdle*>(connection);
  if (!ProcessAll(m)) return false;
  fd->fd = sd_bus_get_fd(m->bus);
  const int events = sd_bus_get_events(m->bus);
  if (fd->fd < 0 || events < 0) return false;
  fd->events = static_cast<short>(events);
  uint64_t until = 0;
  *timeout = -1;
  if (sd_bus_get_timeout(m->bus, &until) > 0 && until != UINT64_MAX) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nowUs = static_cast<uint64_t>(now.tv_sec) * 1000000u + now.tv_nsec / 1000;
    *timeout = until <= nowUs ? 0 : static_cast<int>((until - nowUs + 999) / 1000);
  }
  return true;
}

bool DispatchMutterIdle(void* connection, short) {
  return ProcessAll(static_cast<MutterIdle*>(connection));
}

const char* MutterIdleLost(void*) {
  return "org.gnome.Mutter.IdleMonitor on the session bus";
}

void CloseMutterIdle(void* connection) {
  auto* m = static_cast<MutterIdle*>(connection);
  sd_bus_flush_close_unref(m->bus);
  delete m;
}
}  // namespace

bool OpenMutterIdle(uint32_t milliseconds, const IdleListener& listener, IdleSource* source,
                    std::string* problem) {
  auto* m = new MutterIdle;
  m->milliseconds = milliseconds;
  m->listener = listener;
  // No session bus: no GNOME to ask.
  if (sd_bus_open_user(&m->bus) < 0) {
    CloseMutterIdle(m);
    return false;
  }
  // Matched by path, interface and member: sd-bus cannot match a well-known
  // sender itself on a dbus-daemon bus.
  int r = sd_bus_match_signal(m->bus, nullptr, nullptr, kMonitorPath, kMonitorInterface,
                              "WatchFired", OnWatchFired, m);
  if (r >= 0) {
    r = sd_bus_match_signal(m->bus, nullptr, nullptr, kSessionPath, kSessionInterface,
                            "InhibitorRemoved", OnInhibitorRemoved, m);
  }
  if (r >= 0) {
    r = sd_bus_match_signal(m->bus, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameOwnerChanged", OnNameOwnerChanged, m);
  }
  if (r < 0) {
    *problem = "cannot listen on the session bus";
    CloseMutterIdle(m);
    return false;
  }
  // Where mutter does not run, the name has no owner and the call fails at once.
  m->idleWatch = AddWatch(m, "AddIdleWatch", "t", milliseconds);
  if (!m->idleWatch) {
    CloseMutterIdle(m);
    return false;
  }
  source->name = kMonitorName;
  source->connection = m;
  source->prepare = PrepareMutterIdle;
  source->dispatch = DispatchMutterIdle;
  source->lost = MutterIdleLost;
  source->close = CloseMutterIdle;
  return true;
}
