// The graphics-device suite on the memory device, in windows that exist only in
// memory; what was shown is the picture of the last present.
#include "conformance/graphics_binding.h"

#include <cstring>

#include "picture_words.h"
#include "screen/memory/memory_device.h"
#include "window/memory/memory_host.h"

bool StartGraphicsBinding(GraphicsBinding* binding, std::string*) {
  ResetMemoryHostWindows();
  SetMemoryDisplayMode(1024, 768, D3DFMT_X8R8G8B8);
  *binding =
      GraphicsBinding{GraphicsBindingKind::Memory, MemoryGraphicsDevice(), MemoryHostWindows()};
  return true;
}

void StopGraphicsBinding() {
  ResetMemoryHostWindows();
}

std::vector<uint32_t> ReadShownPicture(WindowHandle, int32_t width, int32_t height,
                                       std::string* whyNot) {
  int32_t shownWidth = 0, shownHeight = 0, pitch = 0;
  const uint8_t* pixels = MemoryPresentedPicture(&shownWidth, &shownHeight, &pitch);
  if (!pixels || shownWidth < width || shownHeight < height) {
    *whyNot = "nothing presented";
    return {};
  }
  return PictureWords(pixels, pitch, width, height);
}

void WaitForTheDisplay(int32_t) {}
