// The graphics-device seam as every binding must answer it, called the way the
// screen and sprite logic call it: a windowed device with a lockable back
// buffer, clears, textures locked and written, the sprite's textured quad at
// the intensities the saver uses, presenting, reset and release. Pictures are
// read back through the back buffer's lock and from the display, and compared
// within tolerances.h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "conformance/graphics_binding.h"
#include "conformance/tolerances.h"
#include "window/messages.h"

namespace {
constexpr int32_t kHeight = 96;
constexpr char kWindowClass[] = "GraphicsSuiteWindow";
constexpr uint32_t kQuadFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kFullIntensity = 255;
// A device may present after Present has returned: the display is given two
// seconds to show the last frame.
constexpr int32_t kDisplayAttempts = 40;
constexpr int32_t kDisplayWaitMilliseconds = 50;

struct Texture {
  Direct3DTexture* texture;
  Direct3DSurface* level0;
  int32_t width, height;
};

intptr_t WindowProcedure(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  return HostWindows().DefaultProcedure(w, m, wp, lp);
}

int32_t Channel(uint32_t word, int32_t shift) {
  return static_cast<int32_t>((word >> shift) & 0xFF);
}

// S × a + D × (1 − a) for every channel, a = alpha / 255, rounded to nearest.
uint32_t Blend(uint32_t source, uint32_t destination, uint32_t alpha) {
  uint32_t word = 0;
  for (int32_t shift : {0, 8, 16}) {
    const double mixed = (Channel(source, shift) * static_cast<double>(alpha) +
                          Channel(destination, shift) * static_cast<double>(255 - alpha)) /
                         255.0;
    word |= static_cast<uint32_t>(std::lround(mixed)) << shift;
  }
  return word;
}

// "none" when every channel of every pixel lies within tolerance, else the first
// pixel that does not, with both values.
std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& wanted,
                            int32_t width, int32_t tolerance) {
  if (got.size() != wanted.size()) return "pictures of different sizes";
  for (size_t k = 0; k < got.size(); ++k) {
    for (int32_t shift : {0, 8, 16}) {
      if (std::abs(Channel(got[k], shift) - Channel(wanted[k], shift)) > tolerance) {
        char text[80];
        std::snprintf(text, sizeof text, "%d,%d: %06X, not %06X", static_cast<int>(k % width),
                      static_cast<int>(k / width), got[k], wanted[k]);
        return text;
      }
    }
  }
  return "none";
}

// A back buffer's worth of one colour.
std::vector<uint32_t> Filled(int32_t width, uint32_t colour) {
  return std::vector<uint32_t>(static_cast<size_t>(width) * kHeight, colour);
}

// Widths whose rows are whole 64-byte chunks of pixels, and not.
class GraphicsDeviceSuite : public testing::TestWithParam<int32_t> {
 protected:
  GraphicsBinding binding{};
  GraphicsTolerances tolerances{};
  bool started = false;
  int32_t width = 0;
  Direct3DObject* direct3d = nullptr;
  WindowHandle window = nullptr;
  D3DPRESENT_PARAMETERS parameters{};
  Direct3DDevice* device = nullptr;
  Direct3DSurface* backBuffer = nullptr;
  std::vector<Texture> textures;

  void SetUp() override {
    width = GetParam();
    std::string whyNot;
    if (!StartGraphicsBinding(&binding, &whyNot)) GTEST_SKIP() << whyNot;
    started = true;
    tolerances = TolerancesOf(binding.kind);
    InstallHostWindowSystem(binding.windows);
    InstallGraphicsDevice(binding.device);
    GraphicsDevice& d = Device();
    ASSERT_TRUE(d.LoadDeviceLibrary("d3d9.dll"));
    ASSERT_TRUE(d.FindCreateFunction("Direct3DCreate9"));
    direct3d = d.Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    ASSERT_TRUE(HostWindows().RegisterWindowClass(
        WindowClassSpec{kWindowClass, 0, WindowProcedure, -1, true}));
    window = HostWindows().CreateWindowOf(0, kWindowClass, "", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                          kHeight, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenDevice());
  }

  void TearDown() override {
    if (!started) return;
    CloseDevice();
    if (direct3d) Device().ReleaseDirect3D(direct3d);
    if (window) HostWindows().DestroyWindowOf(window);
    HostWindows().UnregisterWindowClass(kWindowClass);
    StopGraphicsBinding();
  }

  // As the screen opens one: windowed on the desktop's format, copied on present,
  // the back buffer lockable and cleared black, sampling from the nearest texel.
  void OpenDevice() {
    GraphicsDevice& d = Device();
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d.GetAdapterDisplayMode(direct3d, D3DADAPTER_DEFAULT, &mode), D3D_OK);
    parameters = D3DPRESENT_PARAMETERS{};
    parameters.BackBufferWidth = static_cast<uint32_t>(width);
    parameters.BackBufferHeight = kHeight;
    parameters.BackBufferFormat = mode.Format;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.hDeviceWindow = static_cast<decltype(parameters.hDeviceWindow)>(window);
    parameters.Windowed = 1;
    parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    uint32_t devCaps = 0;
    ASSERT_EQ(d.GetDeviceCaps(direct3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &devCaps), D3D_OK);
    const uint32_t behaviour = D3DCREATE_FPU_PRESERVE | ((devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                                                             ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                             : D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    ASSERT_EQ(d.CreateDevice(direct3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behaviour,
                             &parameters, &device),
              D3D_OK);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(d.GetBackBuffer(device, 0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_NE(backBuffer, nullptr);
    ASSERT_EQ(d.Clear(device, 0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0), D3D_OK);
    d.SetTextureStageState(device, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d.SetTextureStageState(device, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d.SetSoftwareVertexProcessing(device, 0);
    d.SetSamplerState(device, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d.SetSamplerState(device, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d.SetRenderState(device, D3DRS_MULTISAMPLEANTIALIAS, 0);
  }

  // Textures, then the back buffer, then the device: as the screen closes.
  void CloseDevice() {
    GraphicsDevice& d = Device();
    for (const Texture& t : textures) {
      d.ReleaseTexture(t.texture);
      d.ReleaseSurface(t.level0);
    }
    textures.clear();
    if (backBuffer) d.ReleaseSurface(backBuffer);
    backBuffer = nullptr;
    if (device) d.ReleaseDevice(device);
    device = nullptr;
  }

  // A sprite's texture, its texels (0xAARRGGBB) written through a lock of level 0.
  Texture MakeTexture(int32_t w, int32_t h,
                      const std::function<uint32_t(int32_t, int32_t)>& texel) {
    GraphicsDevice& d = Device();
    Texture made{nullptr, nullptr, w, h};
    EXPECT_EQ(d.CreateTexture(device, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, 0,
                              D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made.texture),
              D3D_OK);
    if (!made.texture) return made;
    EXPECT_EQ(d.GetSurfaceLevel(made.texture, 0, &made.level0), D3D_OK);
    textures.push_back(made);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(d.LockRect(made.level0, &locked, 0), D3D_OK);
    if (!locked.pBits) return made;
    for (int32_t j = 0; j < h; ++j) {
      for (int32_t i = 0; i < w; ++i) {
        const uint32_t word = texel(i, j);
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + j * locked.Pitch + i * 4, &word, 4);
      }
    }
    EXPECT_EQ(d.UnlockRect(made.level0), D3D_OK);
    return made;
  }

  // A surface's pixels as words, row by row, through a read-only lock; with
  // fourthByte false, only red, green and blue.
  static std::vector<uint32_t> ReadSurface(Direct3DSurface* surface, int32_t w, int32_t h,
                                           bool fourthByte) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(Device().LockRect(surface, &locked, D3DLOCK_READONLY), D3D_OK);
    if (!locked.pBits) return {};
    EXPECT_GE(locked.Pitch, w * 4);
    std::vector<uint32_t> words;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint32_t word;
        std::memcpy(&word, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        words.push_back(fourthByte ? word : word & 0x00FFFFFFu);
      }
    }
    EXPECT_EQ(Device().UnlockRect(surface), D3D_OK);
    return words;
  }

  std::vector<uint32_t> BackBuffer() const {
    return ReadSurface(backBuffer, width, kHeight, false);
  }

  uint32_t BackBufferPixel(int32_t x, int32_t y) const {
    const std::vector<uint32_t> picture = BackBuffer();
    return picture.empty() ? 0xFFFFFFFFu : picture[static_cast<size_t>(y) * width + x];
  }

  void ClearTo(D3DCOLOR colour) const {
    ASSERT_EQ(Device().Clear(device, 0, nullptr, D3DCLEAR_TARGET, colour, 0.0f, 0), D3D_OK);
  }

  // The sprite's quad at (x, y), in a scene of its own, with the states the sprite
  // logic sends: blended by the texel's alpha, and below full intensity modulated
  // by the diffuse colour's alpha.
  void ShowQuad(const Texture& texture, int32_t x, int32_t y, uint32_t intensity) const {
    GraphicsDevice& d = Device();
    ASSERT_EQ(d.BeginScene(device), D3D_OK);
    d.SetRenderState(device, D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(device, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(device, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d.SetFVF(device, kQuadFormat);
    d.SetTextureStageState(device, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    D3DCOLOR diffuse = 0xFFFFFFFFu;
    if (intensity == kFullIntensity) {
      d.SetTextureStageState(device, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      d.SetTextureStageState(device, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    } else {
      d.SetTextureStageState(device, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      d.SetTextureStageState(device, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      d.SetTextureStageState(device, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
      diffuse = (intensity << 24) | 0x00FFFFFFu;
    }
    // The half-pixel shift puts texel centres on pixel centres.
    const float left = static_cast<float>(x) - 0.5f, top = static_cast<float>(y) - 0.5f;
    const float right = left + static_cast<float>(texture.width);
    const float bottom = top + static_cast<float>(texture.height);
    const QuadVertex strip[4] = {{left, top, 0, 1, diffuse, 0, 0},
                                 {right, top, 0, 1, diffuse, 1, 0},
                                 {left, bottom, 0, 1, diffuse, 0, 1},
                                 {right, bottom, 0, 1, diffuse, 1, 1}};
    d.SetTexture(device, 0, texture.texture);
    EXPECT_EQ(d.DrawPrimitiveUP(device, D3DPT_TRIANGLESTRIP, 2, strip, sizeof(QuadVertex)), D3D_OK);
    ASSERT_EQ(d.EndScene(device), D3D_OK);
  }

  // As a frame flip presents: all of the back buffer onto the window's client area.
  HRESULT Present() const {
    WindowRect source{0, 0, width, kHeight}, destination{};
    HostWindows().GetClientRectangle(window, &destination);
    return Device().Present(device, &source, &destination);
  }
};

TEST_P(GraphicsDeviceSuite, AdapterOffersTheDesktopsModeInAFormatTheScreenTakes) {
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(Device().GetAdapterDisplayMode(direct3d, D3DADAPTER_DEFAULT, &mode), D3D_OK);
  EXPECT_GT(mode.Width, 0u);
  EXPECT_GT(mode.Height, 0u);
  EXPECT_TRUE(mode.Format == D3DFMT_X8R8G8B8 || mode.Format == D3DFMT_R5G6B5 ||
              mode.Format == D3DFMT_X1R5G5B5)
      << mode.Format;
  EXPECT_GT(Device().GetAdapterModeCount(direct3d, D3DADAPTER_DEFAULT, mode.Format), 0u);
}

TEST_P(GraphicsDeviceSuite, NewDeviceIsReadyAndItsClearedBackBufferBlack) {
  EXPECT_EQ(Device().TestCooperativeLevel(device), D3D_OK);
  EXPECT_EQ(BackBuffer(), Filled(width, 0));
}

// The screen's clears carry 0 or 1 in the colour's top byte; only red, green and
// blue reach the back buffer.
TEST_P(GraphicsDeviceSuite, ClearFillsAllOfTheBackBufferExactly) {
  const D3DCOLOR colours[] = {0x01FFFFFFu, 0x00204060u, 0x01FF0000u,
                              0x0000FF00u, 0x00000001u, 0x00000000u};
  for (D3DCOLOR colour : colours) {
    SCOPED_TRACE(testing::Message() << std::hex << colour);
    ClearTo(colour);
    EXPECT_EQ(FirstDifference(BackBuffer(), Filled(width, colour & 0x00FFFFFFu), width, 0), "none");
  }
}

TEST_P(GraphicsDeviceSuite, TexelsWrittenUnderALockReadBackAfterTheUnlock) {
  auto pattern = [](int32_t i, int32_t j) {
    return static_cast<uint32_t>((j * 37 + i * 11) & 0xFF) << 24 |
           static_cast<uint32_t>(i * 3 + j) << 8 | static_cast<uint32_t>(i ^ j);
  };
  const int32_t sizes[][2] = {{7, 5}, {width, kHeight}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    const Texture texture = MakeTexture(size[0], size[1], pattern);
    ASSERT_NE(texture.level0, nullptr);
    std::vector<uint32_t> expected;
    for (int32_t j = 0; j < size[1]; ++j) {
      for (int32_t i = 0; i < size[0]; ++i) expected.push_back(pattern(i, j));
    }
    EXPECT_EQ(ReadSurface(texture.level0, size[0], size[1], true), expected);
  }
}

TEST_P(GraphicsDeviceSuite, ALockIsHeldByOneAtATime) {
  const Texture texture = MakeTexture(4, 4, [](int32_t, int32_t) { return kOpaqueBlack; });
  ASSERT_NE(texture.level0, nullptr);
  GraphicsDevice& d = Device();
  D3DLOCKED_RECT first{}, second{};
  ASSERT_EQ(d.LockRect(texture.level0, &first, 0), D3D_OK);
  EXPECT_EQ(d.LockRect(texture.level0, &second, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
  EXPECT_EQ(d.UnlockRect(texture.level0), D3D_OK);
  EXPECT_EQ(d.LockRect(texture.level0, &second, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(d.UnlockRect(texture.level0), D3D_OK);
}

// How a sprite is filled black: GDI on a system-memory surface.
TEST_P(GraphicsDeviceSuite, DeviceContextFillWritesBlueGreenRedInTheRectangleOnly) {
  GraphicsDevice& d = Device();
  Direct3DSurface* surface = nullptr;
  ASSERT_EQ(
      d.CreateOffscreenPlainSurface(device, 8, 6, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &surface),
      D3D_OK);
  DeviceContextHandle context = nullptr;
  ASSERT_EQ(d.GetDC(surface, &context), D3D_OK);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(d.LockRect(surface, &locked, 0), D3DERR_INVALIDCALL) << "its device context is out";
  EXPECT_TRUE(d.FillSolidRectangle(context, WindowRect{0, 0, 8, 6}, 0x00FFFFFFu));
  EXPECT_TRUE(d.FillSolidRectangle(context, WindowRect{2, 1, 5, 4}, 0x00332211u));  // COLORREF
  ASSERT_EQ(d.ReleaseDC(surface, context), D3D_OK);
  const std::vector<uint32_t> pixels = ReadSurface(surface, 8, 6, false);
  ASSERT_EQ(pixels.size(), 48u);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 4;
      EXPECT_EQ(pixels[y * 8 + x], inside ? 0x00112233u : 0x00FFFFFFu) << x << "," << y;
    }
  }
  d.ReleaseSurface(surface);
}

// Opaque texels at full intensity are copied, wherever the quad lies, cut at
// every edge of the back buffer.
TEST_P(GraphicsDeviceSuite, OpaqueQuadAtFullIntensityCopiesEveryTexelInPlace) {
  auto texel = [](int32_t i, int32_t j) {
    return kOpaqueBlack | static_cast<uint32_t>((10 * j + 1) << 8 | (10 * i + 1));
  };
  const Texture texture = MakeTexture(4, 3, texel);
  struct Case {
    int32_t x, y;
  };
  const Case cases[] = {{0, 0},     {5, 3},  {-2, -1},     {width - 2, kHeight - 1},
                        {width, 0}, {-4, 0}, {0, kHeight}, {0, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    ClearTo(0x00FFFFFFu);
    ShowQuad(texture, c.x, c.y, kFullIntensity);
    std::vector<uint32_t> expected;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const int32_t i = x - c.x, j = y - c.y;
        const bool covered = i >= 0 && i < 4 && j >= 0 && j < 3;
        expected.push_back(covered ? texel(i, j) & 0x00FFFFFFu : 0x00FFFFFFu);
      }
    }
    EXPECT_EQ(FirstDifference(BackBuffer(), expected, width, 0), "none");
  }
}

// The saver's own case: a sprite of the screen's size laid over it. Every
// intensity short of 255, the high ones too, is a partial blend.
TEST_P(GraphicsDeviceSuite, IntensityBlendsTheQuadOverTheBackBuffer) {
  constexpr uint32_t kRed = 0xFFFF0000u, kMixed = 0xFF40C080u;
  auto texel = [](int32_t i, int32_t j) {
    return i == 3 && j == 2 ? kRed : (i == 5 && j == 2 ? kMixed : kOpaqueBlack);
  };
  const Texture texture = MakeTexture(width, kHeight, texel);
  const uint32_t intensities[] = {0, 1, 30, 128, 199, 200, 230, 254, 255};
  for (uint32_t background : {0x00000000u, 0x00FFFFFFu, 0x00306090u}) {
    for (uint32_t intensity : intensities) {
      SCOPED_TRACE(testing::Message()
                   << "intensity " << intensity << " over " << std::hex << background);
      ClearTo(background);
      ShowQuad(texture, 0, 0, intensity);
      std::vector<uint32_t> expected;
      for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          expected.push_back(Blend(texel(x, y), background, intensity));
        }
      }
      EXPECT_EQ(FirstDifference(BackBuffer(), expected, width, tolerances.blend), "none");
    }
  }
}

// The sprite's colour key: keyed texels carry alpha 0 and leave the back buffer
// exactly as it was, at any intensity.
TEST_P(GraphicsDeviceSuite, TexelsOfAlphaZeroLeaveTheBackBufferAsItWas) {
  constexpr uint32_t kKeyed = 0x00000000u, kKeyedRed = 0x00FF0000u, kRed = 0xFFFF0000u;
  const Texture texture = MakeTexture(width, kHeight, [](int32_t i, int32_t j) {
    if (i == 6 && j == 1) return kRed;
    return (i + j) % 2 ? kKeyedRed : kKeyed;
  });
  for (uint32_t intensity : {30u, 200u, 255u}) {
    SCOPED_TRACE(testing::Message() << "intensity " << intensity);
    ClearTo(0x00FFFFFFu);
    ShowQuad(texture, 0, 0, intensity);
    std::vector<uint32_t> expected = Filled(width, 0x00FFFFFFu);
    std::vector<uint32_t> picture = BackBuffer();
    ASSERT_EQ(picture.size(), expected.size());
    const uint32_t drawn = picture[1 * width + 6];
    EXPECT_EQ(FirstDifference({drawn}, {Blend(kRed, 0x00FFFFFFu, intensity)}, 1, tolerances.blend),
              "none");
    picture[1 * width + 6] = 0x00FFFFFFu;
    EXPECT_EQ(FirstDifference(picture, expected, width, 0), "none");
  }
}

// Presenting copies the back buffer to the window and keeps it: the next frame
// is blended over this one.
TEST_P(GraphicsDeviceSuite, PresentShowsTheBackBufferAndKeepsIt) {
  const Texture sprite = MakeTexture(width, kHeight, [](int32_t i, int32_t j) {
    return i == 3 && j == 2 ? 0xFFFF0000u : kOpaqueBlack;
  });
  ClearTo(0x0000FF00u);
  ShowQuad(sprite, 0, 0, 30);
  ASSERT_EQ(Present(), D3D_OK);
  const uint32_t first = BackBufferPixel(3, 2);
  ShowQuad(sprite, 0, 0, 30);
  ASSERT_EQ(Present(), D3D_OK);
  const uint32_t second = BackBufferPixel(3, 2);
  const uint32_t once = Blend(0x00FF0000u, 0x0000FF00u, 30);
  EXPECT_EQ(FirstDifference({first, second}, {once, Blend(0x00FF0000u, once, 30)}, 2,
                            2 * tolerances.blend),
            "none");

  // A picture with something in every chunk, shown after a few frames.
  const Texture rings = MakeTexture(width, kHeight, [](int32_t i, int32_t j) {
    return kOpaqueBlack | static_cast<uint32_t>((i * 7 + j * 3) % 256) << 16 |
           static_cast<uint32_t>((i * j) % 256) << 8 | static_cast<uint32_t>((255 - i) % 256);
  });
  for (int32_t frame = 0; frame < 3; ++frame) {
    ShowQuad(rings, 0, 0, 30);
    ASSERT_EQ(Present(), D3D_OK);
  }
  const std::vector<uint32_t> back = BackBuffer();
  std::string whyNot, difference;
  for (int32_t attempt = 0; attempt < kDisplayAttempts && difference != "none"; ++attempt) {
    if (attempt > 0) WaitForTheDisplay(kDisplayWaitMilliseconds);
    const std::vector<uint32_t> shown = ReadShownPicture(window, width, kHeight, &whyNot);
    if (shown.empty()) GTEST_SKIP() << "what reached the display cannot be read: " << whyNot;
    difference = FirstDifference(shown, back, width, tolerances.shown);
  }
  EXPECT_EQ(difference, "none");
}

// After a reset the device is ready again, textures of the managed pool keep
// their texels, and the back buffer, fetched anew, is black and drawn on.
TEST_P(GraphicsDeviceSuite, ResetKeepsManagedTexturesAndTheDeviceDrawsOn) {
  const Texture texture = MakeTexture(
      4, 3, [](int32_t i, int32_t j) { return i == 2 && j == 1 ? 0xFFFF0000u : kOpaqueBlack; });
  const std::vector<uint32_t> texels = ReadSurface(texture.level0, 4, 3, true);
  ClearTo(0x00FFFFFFu);
  ShowQuad(texture, 0, 0, 30);
  ASSERT_EQ(Present(), D3D_OK);

  GraphicsDevice& d = Device();
  d.ReleaseSurface(backBuffer);  // a reset is refused while the back buffer is held
  backBuffer = nullptr;
  ASSERT_EQ(d.Reset(device, &parameters), D3D_OK);
  EXPECT_EQ(d.TestCooperativeLevel(device), D3D_OK);
  ASSERT_EQ(d.GetBackBuffer(device, 0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  EXPECT_EQ(ReadSurface(texture.level0, 4, 3, true), texels);
  EXPECT_EQ(FirstDifference(BackBuffer(), Filled(width, 0), width, 0), "none") << "black again";

  ClearTo(0x00FFFFFFu);
  ShowQuad(texture, 7, 5, kFullIntensity);
  ASSERT_EQ(Present(), D3D_OK);
  EXPECT_EQ(BackBufferPixel(9, 6), 0x00FF0000u);
  EXPECT_EQ(BackBufferPixel(8, 6), 0x00000000u);
  EXPECT_EQ(BackBufferPixel(6, 6), 0x00FFFFFFu);
}

// Everything made is released, and a device can be made again in the same window.
TEST_P(GraphicsDeviceSuite, ReleasedDeviceLetsAnotherBeMadeInTheSameWindow) {
  MakeTexture(4, 4, [](int32_t, int32_t) { return 0xFF0000FFu; });
  ClearTo(0x00808080u);
  ASSERT_EQ(Present(), D3D_OK);
  CloseDevice();
  ASSERT_NO_FATAL_FAILURE(OpenDevice());
  const Texture texture = MakeTexture(4, 4, [](int32_t, int32_t) { return 0xFF0000FFu; });
  ShowQuad(texture, 1, 1, kFullIntensity);
  ASSERT_EQ(Present(), D3D_OK);
  EXPECT_EQ(BackBufferPixel(0, 0), 0u);
  EXPECT_EQ(BackBufferPixel(1, 1), 0x000000FFu);
}

INSTANTIATE_TEST_SUITE_P(Widths, GraphicsDeviceSuite, testing::Values(160, 150));
}  // namespace
