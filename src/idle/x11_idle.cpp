// Binds the X server's idle time: the SYNC extension's IDLETIME counter (the
// milliseconds since the last input, the same time MIT-SCREEN-SAVER reports),
// watched through one alarm, so that the server says when the time is reached
// and when input comes again, with no polling. The alarm alternates between
// "IDLETIME at least the time asked" and "IDLETIME below it". Applications that
// hold the screen saver off by resetting it (XResetScreenSaver, as SDL and
// video players do) reset IDLETIME too; a screen saver suspended with
// XScreenSaverSuspend alone is not seen by other clients.
#include <poll.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "idle/idle_source.h"

namespace {
struct X11Idle {
  xcb_connection_t* connection = nullptr;
  xcb_sync_counter_t idleTime = 0;
  xcb_sync_alarm_t alarm = 0;
  uint8_t alarmNotify = 0;  // the event code of XCB_SYNC_ALARM_NOTIFY
  uint32_t milliseconds = 0;
  IdleListener listener{};
  bool idle = false;  // idle was reported: the alarm waits for input
};

xcb_sync_int64_t ToSyncValue(int64_t value) {
  return xcb_sync_int64_t{.hi = static_cast<int32_t>(value >> 32),
                          .lo = static_cast<uint32_t>(value & 0xffffffffu)};
}

int64_t FromSyncValue(xcb_sync_int64_t value) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(value.hi)) << 32) |
                              value.lo);
}

// While not idle: fire once IDLETIME reaches the time; while idle: fire once
// it falls below it, which only input does.
void ArmAlarm(X11Idle* x) {
  xcb_sync_change_alarm_value_list_t values{};
  values.value = ToSyncValue(x->idle ? x->milliseconds - 1 : x->milliseconds);
  values.testType =
      x->idle ? XCB_SYNC_TESTTYPE_NEGATIVE_COMPARISON : XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON;
  xcb_sync_change_alarm_aux(x->connection, x->alarm, XCB_SYNC_CA_VALUE | XCB_SYNC_CA_TEST_TYPE,
                            &values);
}

void OnAlarm(X11Idle* x, const xcb_sync_alarm_notify_event_t* event) {
  if (event->alarm != x->alarm || event->state == XCB_SYNC_ALARMSTATE_DESTROYED) return;
  const bool idleNow = FromSyncValue(event->counter_value) >= x->milliseconds;
  if (idleNow == x->idle) return;  // a notification of a trigger already handled
  x->idle = idleNow;
  ArmAlarm(x);
  if (idleNow) {
    x->listener.idle(x->listener.data);
  } else {
    x->listener.active(x->listener.data);
  }
}

void HandleEvent(X11Idle* x, xcb_generic_event_t* event) {
  if ((event->response_type & 0x7f) == x->alarmNotify) {
    OnAlarm(x, reinterpret_cast<xcb_sync_alarm_notify_event_t*>(event));
  }
  std::free(event);
}

bool PrepareX11Idle(void* connection, pollfd* fd, int* timeout) {
  auto* x = static_cast<X11Idle*>(connection);
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(x->connection)) {
    HandleEvent(x, event);
  }
  if (xcb_flush(x->connection) <= 0) return false;
  fd->fd = xcb_get_file_descriptor(x->connection);
  fd->events = POLLIN;
  *timeout = -1;
  return true;
}

bool DispatchX11Idle(void* connection, short) {
  auto* x = static_cast<X11Idle*>(connection);
  while (xcb_generic_event_t* event = xcb_poll_for_event(x->connection)) HandleEvent(x, event);
  return xcb_connection_has_error(x->connection) == 0;
}

const char* X11IdleLost(void*) {
  return "the X server";
}

void CloseX11Idle(void* connection) {
  auto* x = static_cast<X11Idle*>(connection);
  if (x->alarm && !xcb_connection_has_error(x->connection)) {
    xcb_sync_destroy_alarm(x->connection, x->alarm);
    xcb_flush(x->connection);
  }
  xcb_disconnect(x->connection);
  delete x;
}

// The IDLETIME system counter; 0 where the server has none. The list is read
// by hand: libxcb's systemcounter iterator pads each entry from the wrong
// offset and reads the names shifted (libxcb 1.15). An entry is the counter
// (4 bytes), its resolution (8), the name's length (2) and the name, padded to 4.
xcb_sync_counter_t FindIdleTime(xcb_connection_t* c) {
  xcb_sync_list_system_counters_reply_t* reply =
      xcb_sync_list_system_counters_reply(c, xcb_sync_list_system_counters(c), nullptr);
  if (!reply) return 0;
  const auto* at = reinterpret_cast<const uint8_t*>(reply + 1);
  const uint8_t* end = at + reply->length * 4u;
  xcb_sync_counter_t found = 0;
  for (uint32_t k = 0; k < reply->counters_len && at + 14 <= end; ++k) {
    xcb_sync_counter_t counter = 0;
    uint16_t length = 0;
    std::memcpy(&counter, at, sizeof counter);
    std::memcpy(&length, at + 12, sizeof length);
    if (at + 14 + length > end) break;
    if (length == 8 && std::memcmp(at + 14, "IDLETIME", 8) == 0) found = counter;
    at += (14u + length + 3u) & ~3u;
  }
  std::free(reply);
  return found;
}
}  // namespace

bool OpenX11Idle(uint32_t milliseconds, const IdleListener& listener, IdleSource* source,
                 std::string* problem) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  auto* x = new X11Idle;
  x->milliseconds = milliseconds;
  x->listener = listener;
  x->connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x->connection)) {
    *problem = std::string("cannot open the X display ") + name;
    CloseX11Idle(x);
    return false;
  }
  const xcb_query_extension_reply_t* sync = xcb_get_extension_data(x->connection, &xcb_sync_id);
  xcb_sync_initialize_reply_t* version = nullptr;
  if (sync && sync->present) {
    version = xcb_sync_initialize_reply(
        x->connection,
        xcb_sync_initialize(x->connection, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION),
        nullptr);
  }
  x->idleTime = version ? FindIdleTime(x->connection) : 0;
  std::free(version);
  if (!x->idleTime) {
    *problem = std::string("the X server of ") + name + " offers no IDLETIME counter (SYNC)";
    CloseX11Idle(x);
    return false;
  }
  x->alarmNotify = sync->first_event + XCB_SYNC_ALARM_NOTIFY;
  x->alarm = xcb_generate_id(x->connection);
  xcb_sync_create_alarm_value_list_t values{};
  values.counter = x->idleTime;
  values.valueType = XCB_SYNC_VALUETYPE_ABSOLUTE;
  values.value = ToSyncValue(milliseconds);
  values.testType = XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON;
  values.delta = ToSyncValue(0);
  values.events = 1;
  xcb_sync_create_alarm_aux(x->connection, x->alarm,
                            XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE |
                                XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS,
                            &values);
  source->name = "the X server's IDLETIME (SYNC)";
  source->connection = x;
  source->prepare = PrepareX11Idle;
  source->dispatch = DispatchX11Idle;
  source->lost = X11IdleLost;
  source->close = CloseX11Idle;
  return true;
}
