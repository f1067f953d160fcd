// The headless device's bookkeeping of what may still change, at sizes and in
// orders the saver does not reach today: after the blend has settled, a write to
// the texture, or a new intensity, must reach the back buffer with the next quad;
// and what a whole Present showed must survive a clear of the back buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drawing/pixel_target.h"
#include "screen/device.h"
#include "screen/memory/memory_device.h"

namespace {
using Picture = std::vector<uint8_t>;  // colour bytes, 3 a pixel, rows without padding

// One device with one texture of the back buffer's size, as the saver's sprite.
struct Rig {
  int32_t width, height;
  Direct3DObject* direct3d;
  Direct3DDevice* device;
  Direct3DTexture* texture;
  Direct3DSurface* level0;
};

GraphicsDevice& Memory() {
  return *MemoryGraphicsDevice();
}

bool OpenRig(Rig* rig, int32_t width, int32_t height) {
  *rig = Rig{width, height, nullptr, nullptr, nullptr, nullptr};
  rig->direct3d = Memory().Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = static_cast<uint32_t>(width);
  p.BackBufferHeight = static_cast<uint32_t>(height);
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  return rig->direct3d &&
         Memory().CreateDevice(rig->direct3d, 0, D3DDEVTYPE_HAL, nullptr, 0, &p, &rig->device) ==
             D3D_OK &&
         Memory().CreateTexture(rig->device, p.BackBufferWidth, p.BackBufferHeight, 1, 0,
                                D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &rig->texture) == D3D_OK &&
         Memory().GetSurfaceLevel(rig->texture, 0, &rig->level0) == D3D_OK;
}

void CloseRig(Rig* rig) {
  if (rig->level0) Memory().ReleaseSurface(rig->level0);
  if (rig->texture) Memory().ReleaseTexture(rig->texture);
  if (rig->device) Memory().ReleaseDevice(rig->device);
  if (rig->direct3d) Memory().ReleaseDirect3D(rig->direct3d);
  *rig = Rig{};
}

// The texture over all of the back buffer at this intensity, as ShowSprite lays it.
void ShowTexture(const Rig& rig, uint32_t intensity) {
  GraphicsDevice& d = Memory();
  d.SetRenderState(rig.device, D3DRS_ALPHABLENDENABLE, 1);
  d.SetRenderState(rig.device, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d.SetRenderState(rig.device, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d.SetFVF(rig.device, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  d.SetTextureStageState(rig.device, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.SetTextureStageState(rig.device, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.SetTextureStageState(rig.device, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d.SetTextureStageState(rig.device, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d.SetTextureStageState(rig.device, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d.SetTextureStageState(rig.device, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d.SetTexture(rig.device, 0, rig.texture);
  const uint32_t diffuse = intensity << 24 | 0xFFFFFFu;
  const float left = -0.5f, top = -0.5f, right = static_cast<float>(rig.width) - 0.5f,
              bottom = static_cast<float>(rig.height) - 0.5f;
  struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
  } quad[4] = {{left, top, 0, 1, diffuse, 0, 0},
               {right, top, 0, 1, diffuse, 1, 0},
               {left, bottom, 0, 1, diffuse, 0, 1},
               {right, bottom, 0, 1, diffuse, 1, 1}};
  ASSERT_EQ(d.DrawPrimitiveUP(rig.device, D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
}

void ShowFrame(const Rig& rig, uint32_t intensity) {
  ShowTexture(rig, intensity);
  ASSERT_EQ(Memory().Present(rig.device, nullptr, nullptr), D3D_OK);
}

Picture ColoursOf(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  Picture colours;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = pixels + static_cast<size_t>(y) * pitch + x * 4;
      colours.insert(colours.end(), pixel, pixel + 3);
    }
  }
  return colours;
}

Picture TextureColours(const Rig& rig) {
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(Memory().LockRect(rig.level0, &locked, D3DLOCK_READONLY), D3D_OK);
  Picture colours =
      ColoursOf(static_cast<const uint8_t*>(locked.pBits), rig.width, rig.height, locked.Pitch);
  Memory().UnlockRect(rig.level0);
  return colours;
}

Picture BackBufferColours() {
  int32_t width = 0, height = 0, pitch = 0;
  const uint8_t* pixels = MemoryBackBuffer(&width, &height, &pitch);
  return pixels ? ColoursOf(pixels, width, height, pitch) : Picture{};
}

Picture PresentedColours() {
  int32_t width = 0, height = 0, pitch = 0;
  const uint8_t* pixels = MemoryPresentedPicture(&width, &height, &pitch);
  return pixels ? ColoursOf(pixels, width, height, pitch) : Picture{};
}

std::string FirstDifference(const Picture& seen, const Picture& expected, int32_t width) {
  if (seen.size() != expected.size()) return "sizes";
  for (size_t k = 0; k < seen.size(); ++k) {
    if (seen[k] != expected[k]) {
      return "pixel " + std::to_string(k / 3 % width) + "," + std::to_string(k / 3 / width);
    }
  }
  return "none";
}

void SetTexel(const D3DLOCKED_RECT& locked, int32_t x, int32_t y, uint32_t argb) {
  std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &argb, 4);
}

// Opaque texels, each a different colour.
void PaintTexture(const Rig& rig) {
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(Memory().LockRect(rig.level0, &locked, 0), D3D_OK);
  for (int32_t y = 0; y < rig.height; ++y) {
    for (int32_t x = 0; x < rig.width; ++x) {
      SetTexel(locked, x, y, 0xFF000000u | static_cast<uint32_t>(0x3A5F17 * (y * rig.width + x)));
    }
  }
  ASSERT_EQ(Memory().UnlockRect(rig.level0), D3D_OK);
}

// The ways of writing to the texture after the blend has settled.

// A lock that sets no marks, as a keyed sprite's drawing takes: all of it is written.
void WriteThroughAPlainLock(const Rig& rig) {
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(Memory().LockRect(rig.level0, &locked, 0), D3D_OK);
  SetTexel(locked, rig.width - 1, rig.height - 1, 0xFF102030u);
  ASSERT_EQ(Memory().UnlockRect(rig.level0), D3D_OK);
}

// A lock that marks what it writes, then a plain one.
void WriteThroughAPlainLockAfterAMarkedOne(const Rig& rig) {
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(Memory().LockRect(rig.level0, &locked, 0), D3D_OK);
  uint64_t* marks = Memory().LockedWriteMarks(rig.level0);
  ASSERT_NE(marks, nullptr);
  SetTexel(locked, 0, 0, 0xFFFFFFFFu);
  marks[0] |= 1;
  ASSERT_EQ(Memory().UnlockRect(rig.level0), D3D_OK);
  WriteThroughAPlainLock(rig);
}

// A row of 17 pixels from x = 0 of row 1, drawn as the filled primitives draw it:
// with rows of 32 pixels it covers all of chunk 2 and the first pixel of chunk 3.
void WriteARowOf17FromTheLeft(const Rig& rig) {
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(Memory().LockRect(rig.level0, &locked, 0), D3D_OK);
  PixelTarget target{};
  target.firstRow = reinterpret_cast<uintptr_t>(locked.pBits);
  target.rowStep = locked.Pitch;
  target.width = rig.width;
  target.height = rig.height;
  target.bytesPerPixel = 4;
  target.blue = 0xC0;
  target.green = 0x80;
  target.red = 0x40;
  target.marks = Memory().LockedWriteMarks(rig.level0);
  target.start = target.firstRow;
  ASSERT_NE(target.marks, nullptr);
  FillRow(target, 0, 17, 1);
  ASSERT_EQ(Memory().UnlockRect(rig.level0), D3D_OK);
}

void WriteNothing(const Rig&) {}

struct MarksCase {
  const char* what;
  int32_t width, height;
  uint32_t settledAt;  // the intensity the frames before the write are shown at
  void (*write)(const Rig&);
};
const MarksCase kMarksCases[] = {
    {"a plain lock, as a keyed sprite's", 37, 9, 255, WriteThroughAPlainLock},
    {"a plain lock after a marked lock", 37, 9, 255, WriteThroughAPlainLockAfterAMarkedOne},
    {"a row of 17 from x = 0, marked", 32, 4, 255, WriteARowOf17FromTheLeft},
    {"a new intensity, 255 after 30", 37, 9, 30, WriteNothing},
};

// Shown until every chunk has settled, then written, then shown once at 255: with
// opaque texels the back buffer is then the texture, wherever it was written.
TEST(MemoryDeviceMarksTest, WhatChangesAfterTheBlendHasSettledReachesTheBackBuffer) {
  for (const MarksCase& c : kMarksCases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    ASSERT_TRUE(OpenRig(&rig, c.width, c.height));
    PaintTexture(rig);
    for (int32_t frame = 0; frame < 60; ++frame) ShowFrame(rig, c.settledAt);
    c.write(rig);
    ShowFrame(rig, 255);
    EXPECT_EQ(FirstDifference(BackBufferColours(), TextureColours(rig), c.width), "none");
    CloseRig(&rig);
  }
}

// The presented picture is kept without a copy until the back buffer changes; a
// clear then copies it, to its last byte and no further (the sanitizer build sees
// a copy past the end at widths whose last chunk is short).
TEST(MemoryDeviceMarksTest, AClearAfterAWholePresentKeepsWhatWasShown) {
  const struct { int32_t width, height; } sizes[] = {{17, 1}, {16, 1}, {33, 2}, {5, 3}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Rig rig;
    ASSERT_TRUE(OpenRig(&rig, size.width, size.height));
    PaintTexture(rig);
    ShowFrame(rig, 255);
    const Picture shown = BackBufferColours();
    ASSERT_EQ(Memory().Clear(rig.device, 0, nullptr, D3DCLEAR_TARGET, 0x00808080u, 1, 0), D3D_OK);
    EXPECT_EQ(FirstDifference(PresentedColours(), shown, size.width), "none");
    EXPECT_EQ(FirstDifference(BackBufferColours(), Picture(shown.size(), 0x80), size.width),
              "none");
    CloseRig(&rig);
  }
}

// A sprite is made without copying zeros over zeros, and its staging surface keeps
// no memory, only while the device knows which surfaces hold nothing but zeros:
// what was made, and black filled through a device context, does; anything
// written, through a lock or a context, does not.
TEST(MemoryDeviceMarksTest, KnowsWhichSurfacesHoldOnlyZeros) {
  GraphicsDevice& d = Memory();
  Rig rig;
  ASSERT_TRUE(OpenRig(&rig, 8, 4));
  Direct3DSurface* staging = nullptr;
  ASSERT_EQ(
      d.CreateOffscreenPlainSurface(rig.device, 8, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &staging),
      D3D_OK);
  EXPECT_TRUE(d.HoldsOnlyZeros(rig.level0));
  EXPECT_TRUE(d.HoldsOnlyZeros(staging));
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(d.LockRect(staging, &locked, D3DLOCK_READONLY), D3D_OK);
  d.UnlockRect(staging);
  EXPECT_TRUE(d.HoldsOnlyZeros(staging)) << "after a lock for reading";

  const struct {
    const char* name;
    WindowRect rect;
    uint32_t colour;
    bool zerosAfter;
  } fills[] = {{"black over a part", {2, 1, 5, 3}, 0, true},
               {"black over all of it", {0, 0, 8, 4}, 0, true},
               {"one pixel of a colour", {3, 1, 4, 2}, 0x000001u, false},
               {"black over all of it again", {0, 0, 8, 4}, 0, true}};
  for (const auto& fill : fills) {
    SCOPED_TRACE(fill.name);
    DeviceContextHandle context = nullptr;
    ASSERT_EQ(d.GetDC(staging, &context), D3D_OK);
    EXPECT_TRUE(d.FillSolidRectangle(context, fill.rect, fill.colour));
    ASSERT_EQ(d.ReleaseDC(staging, context), D3D_OK);
    EXPECT_EQ(d.HoldsOnlyZeros(staging), fill.zerosAfter);
  }

  ASSERT_EQ(d.LockRect(rig.level0, &locked, 0), D3D_OK);
  d.UnlockRect(rig.level0);
  EXPECT_FALSE(d.HoldsOnlyZeros(rig.level0)) << "after a lock for writing";
  d.ReleaseSurface(staging);
  CloseRig(&rig);
}
}  // namespace
