// What the idle mode needs of a desktop's idle signal: one connection, polled
// with the idle mode's other descriptors, that says when the user has given no
// input for the time asked and when input comes again. Each desktop's binding
// (a Wayland idle protocol, GNOME's idle monitor on the session bus, the X
// server's idle counter) fills one IdleSource.
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>

// Where a source reports what it saw; data is handed back to both.
struct IdleListener {
  void (*idle)(void* data);    // no input for the time asked, and nothing inhibits that
  void (*active)(void* data);  // input again after idle was reported
  void* data;
};

struct IdleSource {
  const char* name = nullptr;  // the protocol or interface it reads, for messages
  void* connection = nullptr;
  // Before poll: sends what is queued and says what to wait for in *fd, and
  // the longest wait in milliseconds in *timeout (-1: none). False when the
  // connection is lost.
  bool (*prepare)(void* connection, pollfd* fd, int* timeout) = nullptr;
  // After poll (or its timeout): reads what came and reports it to the
  // listener. False when the connection is lost.
  bool (*dispatch)(void* connection, short revents) = nullptr;
  // What went away when prepare or dispatch fails, as one line's end:
  // "lost the connection to ...".
  const char* (*lost)(void* connection) = nullptr;
  void (*close)(void* connection) = nullptr;
};

// Each opener connects to its desktop's idle signal, asking to hear after
// `milliseconds` without input. True with *source filled when the desktop
// offers it. False when it does not: *problem then stays empty when there is
// nothing to say (no such server, the interface not offered) and says why
// where something failed that the user should hear of.
bool OpenWaylandIdle(uint32_t milliseconds, const IdleListener& listener, IdleSource* source,
                     std::string* problem);
bool OpenMutterIdle(uint32_t milliseconds, const IdleListener& listener, IdleSource* source,
                    std::string* problem);
bool OpenX11Idle(uint32_t milliseconds, const IdleListener& listener, IdleSource* source,
                 std::string* problem);
