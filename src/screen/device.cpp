// Holds the installed graphics device.
#include "screen/device.h"

namespace {
GraphicsDevice* installed = nullptr;
}  // namespace

void InstallGraphicsDevice(GraphicsDevice* device) {
  installed = device;
}

GraphicsDevice& Device() {
  return *installed;
}
