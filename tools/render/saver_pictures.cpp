// Reads the saver's pictures out of the headless bindings and turns their
// blue-green-red-alpha texels into RGB rows.
#include "saver_pictures.h"

#include <cstdlib>

#include "drawing/drawing.h"
#include "screen/memory/memory_device.h"
#include "screen/sprites.h"

namespace {
constexpr ObjectNumber kSaverSprite = 0;

// The vector would end the program if memory is short; a trial allocation of
// the same size first turns that into a failure the renderer reports. The
// renderer has one thread, so the memory cannot go in between.
bool PictureFromTexels(const uint8_t* texels, int32_t pitch, int32_t width, int32_t height,
                       Picture* picture) {
  *picture = Picture{width, height, {}};
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3u;
  void* trial = std::malloc(bytes);
  if (!trial) return false;
  std::free(trial);
  picture->rgb.resize(bytes);
  uint8_t* out = picture->rgb.data();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* texel = texels + static_cast<intptr_t>(pitch) * y;
    for (int32_t x = 0; x < width; ++x, texel += 4, out += 3) {
      out[0] = texel[2];
      out[1] = texel[1];
      out[2] = texel[0];
    }
  }
  return true;
}
}  // namespace

bool HasSaverScreen() {
  int32_t width = 0, height = 0, pitch = 0;
  return MemoryBackBuffer(&width, &height, &pitch) != nullptr;
}

// The lock opens a drawing pass; ending it unlocks the sprite and frees the
// pass (a pass that cannot start has done both already).
bool HasSaverSprite() {
  DrawingContext* context = LockSpriteForDrawing(kSaverSprite);
  if (!context) return false;
  if (BeginSpriteDrawing(context)) EndDrawing();
  return true;
}

// Before the first flip the screen shows the back buffer as set-up left it.
bool ReadScreenPicture(Picture* picture) {
  int32_t width = 0, height = 0, pitch = 0;
  const uint8_t* pixels = MemoryPresentCount() > 0 ? MemoryPresentedPicture(&width, &height, &pitch)
                                                   : MemoryBackBuffer(&width, &height, &pitch);
  if (!pixels) return (*picture = Picture{}, true);
  return PictureFromTexels(pixels, pitch, width, height, picture);
}

// Through a drawing pass, as the saver reaches the sprite's texels itself.
bool ReadSpritePicture(Picture* picture) {
  if (!BeginSpriteDrawing(LockSpriteForDrawing(kSaverSprite))) return (*picture = Picture{}, true);
  const DrawingContext* pass = CurrentDrawingPass();
  bool made = PictureFromTexels(pass->pixels, pass->pitch, pass->width, pass->height, picture);
  EndDrawing();
  return made;
}
