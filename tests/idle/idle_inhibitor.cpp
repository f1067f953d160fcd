// A Wayland client that holds idle off, as a video player does: a surface with
// a zwp_idle_inhibitor_v1, kept until the client is ended. It prints
// "inhibiting" once the compositor has the inhibitor. For the idle mode's tests.
#include <cstdio>
#include <cstring>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "wayland-client.h"

namespace {
struct Globals {
  wl_compositor* compositor = nullptr;
  zwp_idle_inhibit_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    g->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  } else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
    g->manager = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
  }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {
    .global = OnGlobal,
    .global_remove = OnGlobalRemove,
};
}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fputs("idle_inhibitor: no Wayland compositor\n", stderr);
    return 1;
  }
  Globals g;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &g);
  wl_display_roundtrip(display);
  if (!g.compositor || !g.manager) {
    std::fputs("idle_inhibitor: the compositor offers no zwp_idle_inhibit_manager_v1\n", stderr);
    return 1;
  }
  wl_surface* surface = wl_compositor_create_surface(g.compositor);
  zwp_idle_inhibit_manager_v1_create_inhibitor(g.manager, surface);
  wl_surface_commit(surface);
  wl_display_roundtrip(display);
  std::puts("inhibiting");
  std::fflush(stdout);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
