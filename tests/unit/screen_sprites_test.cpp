// The sprite table, the black fill at creation, drawing access and display.
#include <cstring>
#include <string>
#include <vector>

#include "drawing/drawing.h"
#include "drawing/pixel_target.h"
#include "screen_fixture.h"

namespace {
constexpr HRESULT kFailure = static_cast<HRESULT>(0x8876086Cu);

// Every texel of the width × height surface that the recording device calls by
// that name, as blue, green, red, alpha words, read from the memory device itself.
std::vector<uint32_t> Texels(const RecordingDevice& device, const std::string& name, int32_t width,
                             int32_t height) {
  // Reads through the memory backend directly, not the recording wrapper, so inspecting texels
  // adds nothing to the recorded calls.
  GraphicsDevice* memory = MemoryGraphicsDevice();
  Direct3DSurface* surface = device.SurfaceNamed(name);
  std::vector<uint32_t> texels;
  D3DLOCKED_RECT locked{};
  // A missing surface or a refused lock gives an empty vector, which matches no expected vector in
  // these tests, so the failure still shows.
  if (!surface || memory->LockRect(surface, &locked, D3DLOCK_READONLY) != D3D_OK) return texels;
  const auto* pixels = static_cast<const uint8_t*>(locked.pBits);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t word;
      // Rows lie Pitch bytes apart, which may be more than width × 4; texel (1, 2) starts at 2 ×
      // Pitch + 4 bytes.
      std::memcpy(&word, pixels + static_cast<size_t>(y) * locked.Pitch + x * 4, 4);
      texels.push_back(word);
    }
  }
  memory->UnlockRect(surface);
  return texels;
}
}  // namespace

TEST_F(ScreenTest, MakeSpriteNeedsAnOpenScreen) {
  // Neither before init nor after init alone can a sprite be made; only an open screen has a
  // device to make textures on, and the refusal records no device call.
  EXPECT_EQ(MakeSprite(0, 8, 4, 8), nullptr);
  ASSERT_NE(InitScreenSystem(), 0);
  device.TakeCalls();
  EXPECT_EQ(MakeSprite(0, 8, 4, 8), nullptr);
  EXPECT_TRUE(device.calls.empty());
}

TEST_F(ScreenTest, MakeSpriteFillsBlackThroughTheStagingSurfaceAndMakesItOpaque) {
  OpenScreen();
  EXPECT_NE(MakeSprite(0, 5, 3, 8), nullptr);
  // The new texture's level 0 is copied into a staging surface of the same size, filled black
  // through that surface's device context, then copied back into the texture.
  EXPECT_EQ(device.TakeCalls(),
            (Calls{"CreateTexture(5,3,1,0,21,1)", "GetSurfaceLevel(tex1,0)",
                   "CreateOffscreenPlainSurface(5,3,22,2)", "LockRect(tex1.0,16)",
                   "LockRect(off1,0)", "UnlockRect(tex1.0)", "UnlockRect(off1)", "GetDC(off1)",
                   "FillSolidRectangle(0,0,5,3,0x000000)", "ReleaseDC(off1)", "LockRect(tex1.0,0)",
                   "LockRect(off1,16)", "UnlockRect(tex1.0)", "UnlockRect(off1)"}));
  // All 15 texels of the 5×3 sprite come back black with alpha 0xFF.
  EXPECT_EQ(Texels(device, "tex1.0", 5, 3), std::vector<uint32_t>(15, 0xFF000000u));
  EXPECT_FALSE(device.paddingWritten);
}

TEST_F(ScreenTest, MakeSpriteWithoutFlag8KeysBlackToTransparent) {
  OpenScreen();
  EXPECT_NE(MakeSprite(0, 5, 3, 0), nullptr);
  Calls calls = device.TakeCalls();
  // Without flag 8 one more lock and unlock of the texture comes last, turning the black fill
  // transparent so every texel ends as 0.
  EXPECT_EQ(Calls(calls.end() - 2, calls.end()),
            (Calls{"LockRect(tex1.0,0)", "UnlockRect(tex1.0)"}));
  EXPECT_EQ(Texels(device, "tex1.0", 5, 3), std::vector<uint32_t>(15, 0x00000000u));
}

TEST_F(ScreenTest, MakeSpriteFailsWhenTheTextureCannotBeHad) {
  OpenScreen();
  ASSERT_NE(MakeSprite(1, 8, 4, 8), nullptr);
  device.Fail("CreateTexture", kFailure);
  // A refused CreateTexture still frees the sprite that held number 1, so the number is left empty
  // rather than keeping the old sprite.
  EXPECT_EQ(MakeSprite(1, 8, 4, 8), nullptr);  // the sprite that held the number is gone
  EXPECT_EQ(LockSpriteForDrawing(1), nullptr);
  device.Fail("GetSurfaceLevel", kFailure);
  device.TakeCalls();
  EXPECT_EQ(MakeSprite(1, 8, 4, 8), nullptr);
  // When the surface level cannot be had, the texture just created is released before MakeSprite
  // gives up.
  EXPECT_EQ(device.TakeCalls(), (Calls{"CreateTexture(8,4,1,0,21,1)", "GetSurfaceLevel(tex2,0)",
                                       "ReleaseTexture(tex2)"}));
  ShowSprite(1, 0, 0, 30);
  EXPECT_TRUE(device.CallsStartingWith("DrawPrimitiveUP").empty());
  // Both failures leave no sprite object behind.
  EXPECT_EQ(device.liveObjects, 3);  // Direct3D object, device, back buffer
}

TEST_F(ScreenTest, MakeSpriteKeepsTheCreatedContentWhenGdiIsNotToBeHad) {
  // A new texture's texels are all zero bytes. Without a brush the staging copy
  // still goes back, opaque.
  struct Case {
    const char* failing;
    uint32_t texel;
  };
  const Case cases[] = {{"CreateOffscreenPlainSurface", 0x00000000u},
                        {"GetDC", 0x00000000u},
                        {"ReleaseDC", 0x00000000u},
                        {"FillSolidRectangle", 0xFF000000u}};  // no brush
  OpenScreen();
  int32_t texture = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    device.Fail(c.failing, kFailure);
    // A failing GDI step never fails MakeSprite itself.
    ASSERT_NE(MakeSprite(0, 4, 2, 8), nullptr);
    // Each pass makes a new texture named tex1, tex2 and so on while releasing the one under
    // number 0, so the counter follows the names.
    EXPECT_EQ(Texels(device, "tex" + std::to_string(++texture) + ".0", 4, 2),
              std::vector<uint32_t>(8, c.texel));
  }
}

TEST_F(ScreenTest, SpriteTableGrowsPastItsFirst64NumbersAndKeepsEarlierSprites) {
  OpenScreen();
  ASSERT_NE(MakeSprite(3, 2, 2, 8), nullptr);
  ASSERT_NE(MakeSprite(64, 2, 2, 8), nullptr);
  ASSERT_NE(MakeSprite(1000, 2, 2, 8), nullptr);
  // Numbers 64 and 1000 make the table grow past its first 64 entries without losing number 3; a
  // negative number is refused.
  EXPECT_EQ(MakeSprite(-1, 2, 2, 8), nullptr);
  for (ObjectNumber number : {3, 64, 1000}) {
    DrawingContext* context = LockSpriteForDrawing(number);
    ASSERT_NE(context, nullptr) << number;
    // Starting a drawing pass answers the address of the locked texels.
    EXPECT_EQ(BeginSpriteDrawing(context), reinterpret_cast<intptr_t>(context->pixels));
    EndDrawing();
  }
  // Unused numbers near the filled ones stay empty after the growth.
  EXPECT_EQ(LockSpriteForDrawing(4), nullptr);
  EXPECT_EQ(LockSpriteForDrawing(1064), nullptr);
}

TEST_F(ScreenTest, MakeSpriteUnderANumberInUseFreesTheOldSpriteFirst) {
  OpenScreen();
  SpriteRecord* first = MakeSprite(5, 2, 2, 8);
  device.TakeCalls();
  // Remaking under a used number reuses the same record; the old texture and both its surfaces are
  // released before the new texture is created.
  EXPECT_EQ(MakeSprite(5, 2, 2, 8), first);  // same entry, new texture
  Calls calls = device.TakeCalls();
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4),
            (Calls{"ReleaseTexture(tex1)", "ReleaseSurface(tex1.0)", "ReleaseSurface(off1)",
                   "CreateTexture(2,2,1,0,21,1)"}));
  ShowSprite(5, 0, 0, 255);
  // Displaying afterwards binds only the new texture, tex2.
  EXPECT_EQ(device.CallsStartingWith("SetTexture("), Calls{"SetTexture(0,tex2)"});
}

TEST_F(ScreenTest, LockSpriteForDrawingLendsTheLockedTexels) {
  OpenScreen();
  ASSERT_NE(MakeSprite(0, 5, 3, 8), nullptr);
  device.TakeCalls();
  DrawingContext* context = LockSpriteForDrawing(0);
  ASSERT_NE(context, nullptr);
  // Locking for drawing locks level 0 once and lends its bits and pitch to the context; the
  // texture stays locked until EndDrawing.
  EXPECT_EQ(device.TakeCalls(), Calls{"LockRect(tex1.0,0)"});
  EXPECT_EQ(context->pixels, device.lastLock.pBits);
  EXPECT_EQ(context->pitch, device.lastLock.Pitch);
  EXPECT_EQ(context->width, 5);
  EXPECT_EQ(context->height, 3);
  EXPECT_EQ(context->outputFlags, 64);
  EXPECT_EQ(context->bytesPerPixel, 4);
  EXPECT_EQ(context->outputData.returnPixelAddress, 1);
  EXPECT_NE(context->outputData.spriteRecord, nullptr);
  EXPECT_NE(context->outputData.spriteTexture, nullptr);
  // EndDrawing unlocks through this hook, and the context is already the current pass as soon as
  // it is handed out.
  EXPECT_EQ(context->releaseHook, UnlockSpriteAfterDrawing);
  EXPECT_EQ(CurrentDrawingPass(), context);

  ASSERT_NE(BeginSpriteDrawing(context), 0);
  SetDrawingMode(ModeOutline);
  ConvertFrontColour(context, 0x0000FF);
  PlotInTarget(TargetOf(context), 1, 2);
  EndDrawing();
  EXPECT_EQ(device.TakeCalls(), Calls{"UnlockRect(tex1.0)"});
  // Colour 0x0000FF becomes the word 0xFFFF0000, red in the blue, green, red, alpha layout; point
  // (1, 2) of a 5-wide sprite is index 2 × 5 + 1 = 11.
  EXPECT_EQ(Texels(device, "tex1.0", 5, 3)[2 * 5 + 1], 0xFFFF0000u);  // red, still opaque
}

TEST_F(ScreenTest, FailedLockGivesAContextThatCannotStart) {
  OpenScreen();
  ASSERT_NE(MakeSprite(0, 5, 3, 8), nullptr);
  device.Fail("LockRect", kFailure);
  device.TakeCalls();
  DrawingContext* context = LockSpriteForDrawing(0);
  ASSERT_NE(context, nullptr);
  // A refused lock still yields a context, but with null pixels, so BeginSpriteDrawing answers 0,
  // no pass becomes current and nothing is unlocked.
  EXPECT_EQ(context->pixels, nullptr);
  EXPECT_EQ(BeginSpriteDrawing(context), 0);
  EXPECT_EQ(CurrentDrawingPass(), nullptr);
  EXPECT_EQ(device.TakeCalls(), Calls{"LockRect(tex1.0,0)"});  // nothing to unlock
}

TEST_F(ScreenTest, UnlockAfterDrawingKeysTheTransparentColourAgain) {
  OpenScreen();
  ASSERT_NE(MakeSprite(0, 2, 1, 0), nullptr);
  DrawingContext* context = LockSpriteForDrawing(0);
  ASSERT_NE(BeginSpriteDrawing(context), 0);
  std::memcpy(context->pixels, "\x00\x00\x10\x00", 4);  // a red texel drawn with alpha 0
  EndDrawing();
  // On unlock a sprite made without flag 8 is keyed again: the non-black texel becomes opaque
  // 0xFF100000 while the black one stays 0.
  EXPECT_EQ(Texels(device, "tex1.0", 2, 1), (std::vector<uint32_t>{0xFF100000u, 0u}));
}

TEST_F(ScreenTest, ShowSpriteSendsTheQuadWithItsStates) {
  OpenScreen(8, 4);
  ASSERT_NE(MakeSprite(0, 8, 4, 8), nullptr);
  device.TakeCalls();
  ShowSprite(0, 0, 0, 30);
  // The first display of a frame opens the scene and sets the blend states, then the texture stage
  // states, and sends the four vertices in one draw call.
  EXPECT_EQ(device.TakeCalls(), (Calls{"BeginScene", "SetRenderState(27,1)", "SetRenderState(19,5)",
                                       "SetRenderState(20,6)", "SetFVF(0x144)",
                                       "SetTextureStageState(0,2,2)", "SetTextureStageState(0,3,0)",
                                       "SetTextureStageState(0,1,4)", "SetTextureStageState(0,4,4)",
                                       "SetTexture(0,tex1)", "DrawPrimitiveUP(5,2,28)"}));
  // For an 8×4 sprite at (0, 0) the corners sit half a texel off, x from −0.5 to 7.5 and y from
  // −0.5 to 3.5; intensity 30 becomes 0x1E in the alpha byte of a white diffuse colour.
  const QuadVertex expected[4] = {{-0.5f, -0.5f, 0, 1, 0x1EFFFFFFu, 0, 0},
                                  {7.5f, -0.5f, 0, 1, 0x1EFFFFFFu, 1, 0},
                                  {-0.5f, 3.5f, 0, 1, 0x1EFFFFFFu, 0, 1},
                                  {7.5f, 3.5f, 0, 1, 0x1EFFFFFFu, 1, 1}};
  ASSERT_EQ(device.vertices.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::memcmp(&device.vertices[i], &expected[i], sizeof(QuadVertex)), 0) << i;
  }
  // A second display in the frame: no scene, no blend states, the stage states again.
  ShowSprite(0, 0, 0, 255);
  EXPECT_EQ(device.TakeCalls(), (Calls{"SetTextureStageState(0,2,2)", "SetTextureStageState(0,1,2)",
                                       "SetTextureStageState(0,4,2)", "SetTexture(0,tex1)",
                                       "DrawPrimitiveUP(5,2,28)"}));
  // At intensity 255 fewer stage states are set, with other values than the modulating ones, and
  // the diffuse alpha byte is 0.
  EXPECT_EQ(device.vertices[0].diffuse, 0x00FFFFFFu);
}

TEST_F(ScreenTest, ShowSpriteModulatesByEveryIntensityBelow255) {
  OpenScreen(8, 4);
  ASSERT_NE(MakeSprite(0, 8, 4, 8), nullptr);
  const Calls modulate{"SetTextureStageState(0,2,2)", "SetTextureStageState(0,3,0)",
                       "SetTextureStageState(0,1,4)", "SetTextureStageState(0,4,4)",
                       "SetTexture(0,tex1)",          "DrawPrimitiveUP(5,2,28)"};
  // This first display opens the scene, so each pass in the loop records only the stage states and
  // the draw.
  ShowSprite(0, 0, 0, 30);
  for (int32_t intensity : {0, 1, 199, 200, 230, 254}) {
    SCOPED_TRACE(intensity);
    device.TakeCalls();
    ShowSprite(0, 0, 0, intensity);
    EXPECT_EQ(device.TakeCalls(), modulate);
    ASSERT_EQ(device.vertices.size(), 4u);
    for (const QuadVertex& vertex : device.vertices) {
      // The intensity becomes the diffuse alpha byte: 200 gives 0xC8FFFFFF.
      EXPECT_EQ(vertex.diffuse, (static_cast<uint32_t>(intensity) << 24) | 0x00FFFFFFu);
    }
  }
}

TEST_F(ScreenTest, ShowSpriteMovesTheCachedQuadByItsPosition) {
  OpenScreen(8, 4);
  ASSERT_NE(MakeSprite(0, 4, 2, 8), nullptr);
  ShowSprite(0, 0, 0, 30);
  ShowSprite(0, -3, 2, 30);
  // A 4×2 sprite moved to (−3, 2) spans x −3.5 to 0.5 and y 1.5 to 3.5: the cached quad shifted by
  // the position.
  EXPECT_EQ(device.vertices[0].x, -3.5f);
  EXPECT_EQ(device.vertices[0].y, 1.5f);
  EXPECT_EQ(device.vertices[3].x, 0.5f);
  EXPECT_EQ(device.vertices[3].y, 3.5f);
}

TEST_F(ScreenTest, ShowSpriteDrawsNothingForAnAbsentOrWhollyOutsideSprite) {
  OpenScreen(8, 4);
  ShowSprite(0, 0, 0, 30);
  // A number with no sprite draws nothing and does not even open a scene.
  EXPECT_TRUE(device.calls.empty());
  ASSERT_NE(MakeSprite(0, 4, 2, 8), nullptr);
  device.TakeCalls();
  // At x 8 or −4, or y 4 or −2, a 4×2 sprite only touches an edge of the 8×4 screen and covers
  // none of it.
  const int32_t outside[][2] = {{8, 0}, {-4, 0}, {0, 4}, {0, -2}, {100000, 100000}};
  for (const auto& at : outside) ShowSprite(0, at[0], at[1], 30);
  // The scene opened by the first display stays open; nothing is drawn.
  EXPECT_EQ(device.TakeCalls(), Calls{"BeginScene"});
  ShowSprite(0, 7, 3, 30);  // one texel inside
  EXPECT_EQ(device.CallsStartingWith("DrawPrimitiveUP").size(), 1u);
}

TEST_F(ScreenTest, FreeAllSpritesReleasesEveryTexture) {
  OpenScreen();
  ASSERT_NE(MakeSprite(0, 2, 2, 8), nullptr);
  ASSERT_NE(MakeSprite(70, 2, 2, 8), nullptr);
  device.TakeCalls();
  FreeAllSprites();
  // Textures are released in table order, number 0 before number 70.
  EXPECT_EQ(device.CallsStartingWith("ReleaseTexture"),
            (Calls{"ReleaseTexture(tex1)", "ReleaseTexture(tex2)"}));
  EXPECT_EQ(device.liveObjects, 3);
  EXPECT_EQ(LockSpriteForDrawing(0), nullptr);
  // Freeing an already empty table must also pass.
  FreeAllSprites();
}
