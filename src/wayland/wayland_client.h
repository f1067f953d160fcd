// The program's Wayland client: one connection to the compositor, its globals,
// every output it announces (each an object with its own mode and scale), the
// seat's keyboard and pointer, and reading events with time limits. The window,
// screen and keyboard bindings are thin adapters over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct pollfd;
struct wl_display;
struct wl_compositor;
struct wl_shm;
struct wl_output;
struct wl_surface;
struct xdg_wm_base;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;

// The largest side of a picture the saver shows (its device's): a mode, or a
// configured size times the scale, above it is refused, never cut down.
constexpr int32_t kWaylandLargestSide = 16384;
// Sides and integer scales taken from a compositor are clamped to these, so
// that no size or scale it sends can overflow a computation (a side times a
// scale, or times a fraction in 120ths, stays far inside 32 bits), while a
// side above the largest picture is still seen as such.
constexpr int32_t kWaylandLargestToldSide = 1 << 20;
constexpr int32_t kWaylandLargestScale = 16;
int32_t ClampWaylandSide(int32_t side);
int32_t ClampWaylandScale(int32_t scale);

// One wl_output: its registry name (the same for every client of the display,
// and never reused while the display runs), its current mode in device pixels
// and its integer scale, as of its last "done" event.
struct WaylandOutput {
  uint32_t globalName;
  wl_output* output;
  int32_t width, height, scale;
  int32_t pendingWidth, pendingHeight, pendingScale;
  bool done;  // a mode has been told at least once
};

// How long connecting, the registry and a surface's first configure may take.
constexpr int32_t kWaylandAnswerMilliseconds = 3000;

// Connects to WAYLAND_DISPLAY and learns its globals, its outputs' modes and
// its seat, within kWaylandAnswerMilliseconds. False, with the reason in
// `problem`, when there is no compositor there, it does not answer in time, or
// it lacks what the saver needs (compositor, shared memory, xdg-shell, an output).
bool ConnectWayland(std::string* problem);
// Whether the last ConnectWayland failed because the compositor stayed silent.
bool WaylandCompositorSilent();
bool WaylandConnected();

// Handles what the compositor has sent, without waiting for more, and sends
// what waits to be sent. False once the connection is gone.
bool DispatchWaylandEvents();
// Sends what waits to be sent, without reading; false once the connection is gone.
bool FlushWaylandRequests();
// Waits up to `milliseconds` for events and handles them; false once the connection is gone.
bool WaitForWaylandEvents(int32_t milliseconds);
// Waits, at most `milliseconds`, until the compositor has handled every request
// sent so far (a wl_display sync's "done"). False when it did not answer in time
// or the connection is gone.
bool WaylandRoundTrip(int32_t milliseconds);
// Waits, at most `milliseconds` (-1: until something comes), for events or for
// one of `others` to be ready; handles the events and sets the others' revents.
// False once the connection is gone.
bool WaitForWaylandEventsOr(pollfd* others, size_t count, int32_t milliseconds);
// Each Watch adds a subscriber (once): every one is called, in the order they came.
// Called once, when the connection is found gone.
void WatchWaylandConnectionLoss(void (*lost)());

wl_compositor* WaylandCompositor();
wl_shm* WaylandShm();
xdg_wm_base* WaylandShell();
wp_viewporter* WaylandViewporter();                               // null where not offered
wp_fractional_scale_manager_v1* WaylandFractionalScaleManager();  // null where not offered

// Every output the compositor announces now, in the order it announced them.
const std::vector<WaylandOutput*>& WaylandOutputs();
// Called after an output's "done" that changed its mode or scale.
void WatchWaylandOutputChanges(void (*changed)(WaylandOutput* output));
// Called when an output is removed, before it is forgotten.
void WatchWaylandOutputRemoval(void (*removed)(WaylandOutput* output));
void UnwatchWaylandOutputRemoval(void (*removed)(WaylandOutput* output));
// The output the program's own surface goes on: the one of registry name `name`
// once ChooseWaylandOutput was called, else the first. Null when there is none
// (the chosen output has gone).
void ChooseWaylandOutput(uint32_t name);
WaylandOutput* WaylandChosenOutput();
// Whether the last ConnectWayland failed because the chosen output was gone.
bool WaylandChosenOutputGone();

// The Linux key codes followed: below this, every key a keyboard sends.
constexpr uint32_t kWaylandKeyCodes = 256;
// The surface that has the keyboard (null for none), and whether the key of
// this Linux key code (evdev) is held now or was pressed since the presses were
// last forgotten (a tap shorter than a frame still counts once).
wl_surface* WaylandKeyboardFocus();
bool WaylandKeyHeldOrTapped(uint32_t code);
void ForgetWaylandKeyPresses();
// Forgets what the client knows of a surface about to be destroyed (the keyboard's focus).
void ForgetWaylandSurface(wl_surface* surface);
// Called when a surface gains or loses the keyboard.
void WatchWaylandKeyboardFocus(void (*changed)(wl_surface* surface, bool has));
// Whether the pointer is hidden over our surfaces (as it enters them from now on).
void HideWaylandPointer(bool hide);
