// The one connection to the Wayland compositor that the Wayland bindings share:
// its globals, the seat's keyboard and pointer, and reading its events.
#pragma once

#include <cstdint>
#include <string>

struct wl_display;
struct wl_compositor;
struct wl_shm;
struct wl_output;
struct wl_surface;
struct xdg_wm_base;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;

// Connects to WAYLAND_DISPLAY and learns its globals and its first output.
// False, with the reason in `problem`, when there is no compositor there or it
// lacks what the saver needs (compositor, shared memory, xdg-shell).
bool ConnectWayland(std::string* problem);
bool WaylandConnected();

// Handles what the compositor has sent, without waiting for more, and sends
// what waits to be sent. False once the connection is gone.
bool DispatchWaylandEvents();
// Sends what waits to be sent, without reading; false once the connection is gone.
bool FlushWaylandRequests();
// Waits up to `milliseconds` for events and handles them; false once the connection is gone.
bool WaitForWaylandEvents(int32_t milliseconds);
bool WaylandConnectionLost();
// Called once, when the connection is found gone.
void WatchWaylandConnectionLoss(void (*lost)());

wl_display* WaylandDisplay();
wl_compositor* WaylandCompositor();
wl_shm* WaylandShm();
xdg_wm_base* WaylandShell();
wp_viewporter* WaylandViewporter();                               // null where not offered
wp_fractional_scale_manager_v1* WaylandFractionalScaleManager();  // null where not offered

// The first output, its current mode in device pixels and its integer scale.
wl_output* WaylandOutput();
int32_t WaylandOutputWidth();
int32_t WaylandOutputHeight();
int32_t WaylandOutputScale();

// The Linux key codes followed: below this, every key a keyboard sends.
constexpr uint32_t kWaylandKeyCodes = 256;
// The surface that has the keyboard (null for none), and whether the key of
// this Linux key code (evdev) is held, or was pressed since the presses were
// last forgotten (a tap shorter than a frame still counts once).
wl_surface* WaylandKeyboardFocus();
bool WaylandKeyHeld(uint32_t code);
void ForgetWaylandKeyPresses();
// Called when a surface gains or loses the keyboard.
void WatchWaylandKeyboardFocus(void (*changed)(wl_surface* surface, bool has));
// Whether the pointer is hidden over our surfaces (as it enters them from now on).
void HideWaylandPointer(bool hide);
