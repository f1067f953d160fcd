// Holds the installed window-system binding.
#include "window/host.h"

namespace {
HostWindowSystem* installed = nullptr;
}

void InstallHostWindowSystem(HostWindowSystem* system) {
  installed = system;
}

HostWindowSystem& HostWindows() {
  return *installed;
}
