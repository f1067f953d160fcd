// The recording device's failures and padded locks: where they land, what they
// keep from the memory device behind it, and how several queue.
#include "doubles/recording_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/memory/memory_device.h"

namespace {
using Calls = std::vector<std::string>;

// SetUp resets the memory device, makes the Direct3D object and an 8x4 X8R8G8B8 device, then drops
// the recorded setup calls. TearDown releases both and checks that liveObjects is back to zero, so
// a test that leaves a texture or surface unreleased fails there.
class RecordingDeviceTest : public testing::Test {
 protected:
  RecordingDevice device{MemoryGraphicsDevice()};
  Direct3DObject* direct3d = nullptr;
  Direct3DDevice* screen = nullptr;

  void SetUp() override {
    ResetMemoryDevice();
    direct3d = device.Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 8;
    p.BackBufferHeight = 4;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(device.CreateDevice(direct3d, 0, D3DDEVTYPE_HAL, nullptr, 0, &p, &screen), D3D_OK);
    device.TakeCalls();
  }
  void TearDown() override {
    // Only what SetUp managed to make is released, because an assertion failure in SetUp leaves
    // the later pointers null.
    if (screen) device.ReleaseDevice(screen);
    if (direct3d) device.ReleaseDirect3D(direct3d);
    EXPECT_EQ(device.liveObjects, 0);
  }
};
}  // namespace

TEST_F(RecordingDeviceTest, FailuresLandAfterTheirCountInTheOrderGivenWithoutReachingTheDevice) {
  // The count of 1 lets the first CreateTexture through. The second call gets E_OUTOFMEMORY, the
  // third D3DERR_INVALIDCALL, and the fourth is forwarded again.
  device.Fail("CreateTexture", E_OUTOFMEMORY, 1);
  device.Fail("CreateTexture", D3DERR_INVALIDCALL);
  device.Fail("Present", D3DERR_DEVICELOST, 1);  // another name: counted apart
  // A queued D3D_OK still uses up a Present, but that call is forwarded to the memory device. So
  // three of the four presents reach it, and only the DEVICELOST one does not.
  device.Fail("Present", D3D_OK);                // a success goes through
  std::vector<HRESULT> results;
  std::vector<Direct3DTexture*> made;
  for (int k = 0; k < 4; ++k) {
    Direct3DTexture* texture = nullptr;
    results.push_back(
        device.CreateTexture(screen, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
    // Only successful creations write the output pointer, so made holds just the two textures that
    // must be released.
    if (texture) made.push_back(texture);
  }
  EXPECT_EQ(results, (std::vector<HRESULT>{D3D_OK, E_OUTOFMEMORY, D3DERR_INVALIDCALL, D3D_OK}));
  // The failed creations made no objects, so only the two forwarded textures are added to the
  // count.
  EXPECT_EQ(device.liveObjects, 4);  // Direct3D, the device and the two textures made
  for (HRESULT expected : {D3D_OK, D3DERR_DEVICELOST, D3D_OK, D3D_OK}) {
    EXPECT_EQ(device.Present(screen, nullptr, nullptr), expected);
  }
  EXPECT_EQ(MemoryPresentCount(), 3) << "the refused present never reached the device";
  // The textures are released here because TearDown expects liveObjects to return to zero.
  for (Direct3DTexture* texture : made) device.ReleaseTexture(texture);
  // Failed calls are written down too; objects by the names they were made under.
  EXPECT_EQ(device.CallsStartingWith("CreateTexture").size(), 4u);
  // Textures are named in the order they were made, tex1 and tex2. The failed attempts do not take
  // a number.
  EXPECT_EQ(device.CallsStartingWith("ReleaseTexture"),
            (Calls{"ReleaseTexture(tex1)", "ReleaseTexture(tex2)"}));
}

// Calls without an HRESULT report failure in their own way: false, a null object or a zero count.
// Each failure is used once, so the second GetAdapterModeCount reaches the memory device, which
// reports one mode.
TEST_F(RecordingDeviceTest, CallsWithoutAResultFailAsTheyCanAndClearedFailuresAreForgotten) {
  device.Fail("LoadDeviceLibrary", E_FAIL);
  device.Fail("FindCreateFunction", E_FAIL);
  device.Fail("Direct3DCreate9", E_FAIL);
  device.Fail("GetAdapterModeCount", E_FAIL);
  EXPECT_FALSE(device.LoadDeviceLibrary("d3d9.dll"));
  EXPECT_FALSE(device.FindCreateFunction("Direct3DCreate9"));
  EXPECT_EQ(device.Direct3DCreate9(D3D_SDK_VERSION), nullptr);
  EXPECT_EQ(device.GetAdapterModeCount(direct3d, 0, D3DFMT_X8R8G8B8), 0u);
  EXPECT_EQ(device.GetAdapterModeCount(direct3d, 0, D3DFMT_X8R8G8B8), 1u);
  device.Fail("BeginScene", D3DERR_INVALIDCALL);
  // ClearFails drops the BeginScene failure that was never used, so BeginScene reaches the device.
  device.ClearFails();
  EXPECT_EQ(device.BeginScene(screen), D3D_OK);
  EXPECT_EQ(device.EndScene(screen), D3D_OK);
}

TEST_F(RecordingDeviceTest, PaddedLocksLendLongerRowsAndWriteThemBack) {
  // Each locked row gets 8 extra bytes, so an 8-pixel, 4-byte-per-pixel surface is lent with a
  // pitch of 8*4+8 = 40.
  device.rowPadding = 8;
  Direct3DSurface* backBuffer = nullptr;
  ASSERT_EQ(device.GetBackBuffer(screen, 0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  EXPECT_EQ(device.SurfaceNamed("backbuffer"), backBuffer);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(device.LockRect(backBuffer, &locked, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 8 * 4 + 8);
  EXPECT_EQ(device.LockedWriteMarks(backBuffer), nullptr);
  auto* bits = static_cast<uint8_t*>(locked.pBits);
  // In the lent buffer the last pixel sits at 3*40+28 = 148. After unlock it must appear at
  // 3*pitch+28 in the memory back buffer, which uses its own pitch, so the data is written back
  // without the padding.
  std::memcpy(bits + 3 * locked.Pitch + 7 * 4, "\x11\x22\x33\x00", 4);  // the last pixel
  ASSERT_EQ(device.UnlockRect(backBuffer), D3D_OK);
  // Nothing touched the 8 bytes after any row, so no padding write is reported.
  EXPECT_FALSE(device.paddingWritten);
  int32_t pitch = 0;
  const uint8_t* pixels = MemoryBackBuffer(nullptr, nullptr, &pitch);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(std::memcmp(pixels + 3 * pitch + 7 * 4, "\x11\x22\x33\x00", 4), 0);

  ASSERT_EQ(device.LockRect(backBuffer, &locked, 0), D3D_OK);
  // Each row's pixels take 32 bytes, so byte 32 is the first padding byte of row 0. Writing it
  // sets paddingWritten on unlock.
  static_cast<uint8_t*>(locked.pBits)[8 * 4] = 0;  // past the first row
  ASSERT_EQ(device.UnlockRect(backBuffer), D3D_OK);
  EXPECT_TRUE(device.paddingWritten);
  // The back buffer obtained from GetBackBuffer counts as a live object and must be released
  // before TearDown checks the count.
  device.ReleaseSurface(backBuffer);
}
