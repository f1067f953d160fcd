// Numbered sprites held in device textures: the sprite table, the black fill at
// creation, drawing access through a locked texture, and display as one
// textured quad blended over the back buffer.
#include "screen/sprites.h"

#include <cstring>

#include "runtime/heap.h"
#include "screen/device.h"
#include "screen/frame.h"

// A sprite's device objects: the texture and its level-0 surface, a system-memory staging surface
// made only on the first GDI access, and the device context while GDI holds it open. FreeSprite
// releases all of them.
struct SpriteTexture {
  int32_t width, height;
  // Set to 1 only after LockSpriteForDrawing locks level0, and cleared only when
  // UnlockSpriteAfterDrawing's unlock succeeds.
  int32_t locked;
  // Stays kNoColourKey until ApplyColourKey has keyed the texels; afterwards, drawing passes
  // re-key with this colour.
  RgbColour colourKey;
  Direct3DTexture* texture;
  Direct3DSurface* level0;
  Direct3DSurface* staging;
  DeviceContextHandle deviceContext;
};

// Records are kept when emptied, and a null texture marks an unused number. The quad holds the
// corner vertices relative to the sprite's origin; quadReady says whether their positions have
// been computed.
struct SpriteRecord {
  SpriteTexture* texture;
  int32_t width, height;
  uint32_t flags;
  int32_t quadReady;
  QuadVertex quad[4];
};

namespace {
// A flag bit: when it is set, the sprite gets no colour key and black stays opaque.
constexpr uint32_t kNoTransparentColour = 8;
constexpr RgbColour kTransparentColour = 0;  // black
constexpr RgbColour kNoColourKey = 0xFFFFFFFFu;
// White with alpha 0; ShowSprite ORs the intensity into the top byte.
constexpr D3DCOLOR kWhite = 0x00FFFFFFu;
constexpr int32_t kSpriteOutputFlags = OutputFourBytesB;

struct SpriteState {
  SpriteTable table;
};
SpriteState sprites;

// Returns null both for a number never used and for a record that FreeSprite emptied.
SpriteRecord* FindSprite(ObjectNumber number) {
  SpriteRecord** entry = FindNumberedEntry(sprites.table, number);
  SpriteRecord* record = entry ? *entry : nullptr;
  return record && record->texture ? record : nullptr;
}

// Only the device objects and the SpriteTexture block are freed. The record is zeroed and kept, so
// its slot stays valid; only DestroySpriteTable frees the record itself.
void FreeSprite(SpriteRecord* record) {
  SpriteTexture* texture = record->texture;
  if (texture) {
    GraphicsDevice& d = Device();
    d.ReleaseTexture(texture->texture);
    d.ReleaseSurface(texture->level0);
    if (texture->staging) d.ReleaseSurface(texture->staging);
    FreeBlock(texture);
  }
  *record = SpriteRecord{};
}

// Copies width × 4 bytes of every row, each surface at its own pitch.
void CopyTexels(const D3DLOCKED_RECT& to, const D3DLOCKED_RECT& from, int32_t width, int32_t height,
                bool makeOpaque) {
  // Each row's start is computed from its own surface's pitch, because the pitch of a locked
  // surface may exceed width × 4.
  for (int32_t row = 0; row < height; ++row) {
    auto* target = static_cast<uint8_t*>(to.pBits) + static_cast<intptr_t>(to.Pitch) * row;
    const auto* source =
        static_cast<const uint8_t*>(from.pBits) + static_cast<intptr_t>(from.Pitch) * row;
    std::memcpy(target, source, static_cast<size_t>(width) * 4);
    if (makeOpaque) {
      // Byte 3 of each texel is alpha in A8R8G8B8's memory order. The X8R8G8B8 staging surface
      // leaves that byte meaningless, so it is forced to 255.
      for (int32_t x = 0; x < width; ++x) target[x * 4 + 3] = 0xFF;
    }
  }
}

// Texels of the key's colour become transparent, all others opaque.
void KeyTexels(uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, RgbColour key) {
  // For example, key 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF. Texels lie in memory as
  // blue, green, red, alpha, which is why texel[0] is compared with blue.
  const uint8_t red = key & 0xFF, green = (key >> 8) & 0xFF, blue = (key >> 16) & 0xFF;
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* texel = pixels + static_cast<intptr_t>(pitch) * row;
    for (int32_t x = 0; x < width; ++x, texel += 4) {
      bool keyed = texel[0] == blue && texel[1] == green && texel[2] == red;
      texel[3] = keyed ? 0x00 : 0xFF;
    }
  }
}

void ApplyColourKey(SpriteTexture* texture, RgbColour key) {
  D3DLOCKED_RECT locked{};
  // If the lock fails, the texels and colourKey are left as they were.
  if (Failed(Device().LockRect(texture->level0, &locked, 0))) return;
  KeyTexels(static_cast<uint8_t*>(locked.pBits), locked.Pitch, texture->width, texture->height,
            key);
  texture->colourKey = key;
  Device().UnlockRect(texture->level0);
}

// GDI draws on a system-memory copy of the texture: the texels go to the
// staging surface, whose device context is then handed out.
DeviceContextHandle OpenSpriteDeviceContext(SpriteTexture* texture) {
  GraphicsDevice& d = Device();
  // The staging surface is made once and reused by every later open.
  if (!texture->staging) {
    Direct3DSurface* staging = nullptr;
    if (Failed(d.CreateOffscreenPlainSurface(ScreenDevice(), texture->width, texture->height,
                                             D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &staging))) {
      return nullptr;
    }
    texture->staging = staging;
  }
  // Zeros copied over zeros change nothing: a new sprite's texels and its fresh
  // staging surface need no copy, and the staging surface then takes no memory.
  if (!d.HoldsOnlyZeros(texture->level0) || !d.HoldsOnlyZeros(texture->staging)) {
    D3DLOCKED_RECT from{}, to{};
    bool fromLocked = !Failed(d.LockRect(texture->level0, &from, D3DLOCK_READONLY));
    bool toLocked = !Failed(d.LockRect(texture->staging, &to, 0));
    // If either lock fails, no copy is made, and GDI draws over whatever the staging surface held
    // before.
    if (fromLocked && toLocked) CopyTexels(to, from, texture->width, texture->height, false);
    if (fromLocked) d.UnlockRect(texture->level0);
    if (toLocked) d.UnlockRect(texture->staging);
  }
  DeviceContextHandle context = nullptr;
  if (Failed(d.GetDC(texture->staging, &context))) context = nullptr;
  // Kept so that CloseSpriteDeviceContext can release this same context.
  texture->deviceContext = context;
  return context;
}

// What GDI drew goes back into the texture, opaque.
void CloseSpriteDeviceContext(SpriteTexture* texture) {
  GraphicsDevice& d = Device();
  bool released = !Failed(d.ReleaseDC(texture->staging, texture->deviceContext));
  texture->deviceContext = nullptr;
  // If the context could not be released, nothing is copied back, and the texture keeps its
  // earlier texels.
  if (!released) return;
  D3DLOCKED_RECT to{}, from{};
  bool toLocked = !Failed(d.LockRect(texture->level0, &to, 0));
  bool fromLocked = !Failed(d.LockRect(texture->staging, &from, D3DLOCK_READONLY));
  if (toLocked && fromLocked) CopyTexels(to, from, texture->width, texture->height, true);
  if (toLocked) d.UnlockRect(texture->level0);
  if (fromLocked) d.UnlockRect(texture->staging);
}

// A new texture's content is undefined: the sprite starts opaque black, the
// picture the saver's rings are drawn on and the screen fades towards. The fill
// goes through GDI as the runtime's does (a solid brush of colour 0), and
// closing the context writes every texel back with alpha 255.
void FillBlack(SpriteTexture* texture) {
  DeviceContextHandle context = OpenSpriteDeviceContext(texture);
  if (!context) return;
  WindowRect whole{0, 0, texture->width, texture->height};
  Device().FillSolidRectangle(context, whole, 0);
  CloseSpriteDeviceContext(texture);
}

void StartRecord(SpriteRecord* record, SpriteTexture* texture, int32_t width, int32_t height,
                 uint32_t flags) {
  record->texture = texture;
  record->width = width;
  record->height = height;
  record->flags = flags;
  record->quadReady = 0;
  // Texture coordinates in triangle-strip order: top-left, top-right, bottom-left, bottom-right.
  // The positions stay zero until ComputeQuad sets them.
  static constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // strip order
  for (int32_t i = 0; i < 4; ++i) {
    record->quad[i] = QuadVertex{0.0f, 0.0f, 0.0f, 1.0f, kWhite, kCorners[i][0], kCorners[i][1]};
  }
}

// The half-pixel shift puts texel centres on pixel centres.
void ComputeQuad(SpriteRecord* record) {
  // For example, a width of 32 gives x from -0.5 to 31.5, so the quad spans 32 pixels whose
  // centres meet the texel centres.
  const float right = static_cast<float>(record->width) - 0.5f;
  const float bottom = static_cast<float>(record->height) - 0.5f;
  const float xs[4] = {-0.5f, right, -0.5f, right};
  const float ys[4] = {-0.5f, -0.5f, bottom, bottom};
  for (int32_t i = 0; i < 4; ++i) {
    record->quad[i].x = xs[i];
    record->quad[i].y = ys[i];
  }
  record->quadReady = 1;
}

// As IntersectRect: an empty rectangle meets nothing.
bool MeetsTarget(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Example: x = -10, width 20, target width 640 gives left 0 and right 10, so the sprite is
  // drawn. With x = 640, left is 640 and right is clamped to 640, so it is not. A zero width makes
  // left equal right, so nothing is drawn.
  int32_t right = WrappingSum(x, width), bottom = WrappingSum(y, height);
  int32_t targetWidth = ScreenTargetWidth(), targetHeight = ScreenTargetHeight();
  int32_t left = x > 0 ? x : 0, top = y > 0 ? y : 0;
  if (right > targetWidth) right = targetWidth;
  if (bottom > targetHeight) bottom = targetHeight;
  return left < right && top < bottom;
}
}  // namespace

SpriteTable* CreateSpriteTable() {
  // Null when MakeNumberedTable fails; CurrentSpriteTable then reports no table either.
  return MakeNumberedTable(sprites.table) ? &sprites.table : nullptr;
}

SpriteTable* CurrentSpriteTable() {
  return sprites.table.entries ? &sprites.table : nullptr;
}

// Unlike FreeAllSprites, this also frees the record blocks and then the table itself.
void DestroySpriteTable() {
  SpriteTable& table = sprites.table;
  for (int32_t i = 0; i < table.capacity; ++i) {
    if (!table.entries[i]) continue;
    FreeSprite(table.entries[i]);
    FreeBlock(table.entries[i]);
  }
  FreeNumberedTable(table);
}

SpriteRecord* MakeSprite(ObjectNumber number, int32_t width, int32_t height, uint32_t flags) {
  Direct3DDevice* device = ScreenDevice();
  if (!CurrentSpriteTable() || !device) return nullptr;
  SpriteRecord** slot = TakeNumberedEntry(sprites.table, number);
  if (!slot) return nullptr;
  SpriteRecord*& entry = *slot;
  // Reusing a number frees the old sprite's device objects. The zeroed record is reused, so
  // pointers to it stay valid.
  if (entry) FreeSprite(entry);
  if (!entry) entry = AllocateRecord<SpriteRecord>();
  if (!entry) return nullptr;

  GraphicsDevice& d = Device();
  Direct3DTexture* texture = nullptr;
  // One mip level, in the managed pool, with an alpha channel for the colour key and the blend.
  if (Failed(d.CreateTexture(device, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                             0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) {
    // The record stays empty (null texture), so FindSprite ignores this number.
    return nullptr;
  }
  Direct3DSurface* level0 = nullptr;
  SpriteTexture* spriteTexture = nullptr;
  // If the surface or the block fails, whatever was obtained is released and the record is left
  // empty.
  if (Failed(d.GetSurfaceLevel(texture, 0, &level0)) ||
      !(spriteTexture = AllocateRecord<SpriteTexture>())) {
    d.ReleaseTexture(texture);
    if (level0) d.ReleaseSurface(level0);
    return nullptr;
  }
  spriteTexture->width = width;
  spriteTexture->height = height;
  spriteTexture->colourKey = kNoColourKey;
  spriteTexture->texture = texture;
  spriteTexture->level0 = level0;
  StartRecord(entry, spriteTexture, width, height, flags);

  // The fill comes first and the key second. Since the fill is black and the key is black, a keyed
  // sprite starts fully transparent; one made with kNoTransparentColour starts opaque black.
  FillBlack(spriteTexture);
  if (!(flags & kNoTransparentColour)) ApplyColourKey(spriteTexture, kTransparentColour);
  return entry;
}

DrawingContext* LockSpriteForDrawing(ObjectNumber number) {
  SpriteRecord* record = FindSprite(number);
  if (!record) return nullptr;
  DrawingContext* context = CreateDrawingContext(kSpriteOutputFlags);
  if (!context) return nullptr;
  SpriteTexture* texture = record->texture;
  D3DLOCKED_RECT locked{};
  // If the lock fails, the context is still returned, but locked stays 0. UnlockSpriteAfterDrawing
  // then neither re-keys nor unlocks.
  if (!Failed(Device().LockRect(texture->level0, &locked, 0))) {
    texture->locked = 1;
    context->pixels = static_cast<uint8_t*>(locked.pBits);
    context->pitch = locked.Pitch;
    // A keyed sprite has every texel rewritten at the end of the pass: the device
    // then takes all of it as written.
    if (record->flags & kNoTransparentColour) {
      context->writeMarks = Device().LockedWriteMarks(texture->level0);
    }
  }
  context->width = texture->width;
  context->height = texture->height;
  context->outputData.returnPixelAddress = 1;
  context->outputData.spriteRecord = record;
  context->outputData.spriteTexture = texture;
  // The drawing code calls this hook when the pass ends; it re-keys the texels and unlocks the
  // texture.
  context->releaseHook = UnlockSpriteAfterDrawing;
  return context;
}

void UnlockSpriteAfterDrawing(DrawingContext* context, int32_t changed) {
  if (!context) return;
  SpriteRecord* record = context->outputData.spriteRecord;
  SpriteTexture* texture = context->outputData.spriteTexture;
  if (!record || !texture) return;
  // A pass may have drawn in the key's colour; the keyed texels turn transparent again.
  if (changed == 1 && !(record->flags & kNoTransparentColour) && texture->locked &&
      texture->colourKey != kNoColourKey) {
    KeyTexels(context->pixels, context->pitch, texture->width, texture->height, texture->colourKey);
  }
  // If the unlock fails, locked stays 1.
  if (texture->locked && !Failed(Device().UnlockRect(texture->level0))) texture->locked = 0;
}

void ShowSprite(ObjectNumber number, int32_t x, int32_t y, int32_t intensity) {
  SpriteRecord* record = FindSprite(number);
  if (!record) return;
  // The scene is begun before culling, so it is begun even for a sprite that lies off the target.
  if (!BeginSceneIfNeeded()) return;
  if (!MeetsTarget(x, y, record->width, record->height)) return;
  // Standard alpha blending: each texel is drawn over the back buffer weighted by its alpha, so
  // keyed texels with alpha 0 leave the back buffer as it was.
  SetBlendStates(1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kQuadVertexFormat);

  // The positions are computed on first display and then reused; each call only offsets a copy of
  // them.
  if (!record->quadReady) ComputeQuad(record);
  QuadVertex vertices[4];
  std::memcpy(vertices, record->quad, sizeof vertices);
  for (QuadVertex& vertex : vertices) {
    vertex.x += static_cast<float>(x);
    vertex.y += static_cast<float>(y);
  }

  GraphicsDevice& d = Device();
  Direct3DDevice* device = ScreenDevice();
  // At 255, the texture is drawn unchanged. Below that, colour and alpha are multiplied by the
  // diffuse colour, which is white with the intensity as alpha. For example, intensity 128 gives
  // 0x80FFFFFF: colours stay the same, an opaque texel's alpha drops to about half, and a keyed
  // texel stays at 0.
  if (intensity == 255) {
    d.SetTextureStageState(device, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(device, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d.SetTextureStageState(device, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  } else {
    d.SetTextureStageState(device, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(device, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d.SetTextureStageState(device, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d.SetTextureStageState(device, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    const D3DCOLOR diffuse = (static_cast<uint32_t>(intensity) << 24) | kWhite;
    for (QuadVertex& vertex : vertices) vertex.diffuse = diffuse;
  }
  d.SetTexture(device, 0, record->texture->texture);
  // Two triangles from the four vertices, in the strip order set up by StartRecord.
  d.DrawPrimitiveUP(device, D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(QuadVertex));
}

// Releases every sprite's device objects but keeps the records and the table, so MakeSprite can
// reuse both.
void FreeAllSprites() {
  const SpriteTable& table = sprites.table;
  for (int32_t i = 0; i < table.capacity; ++i) {
    if (table.entries[i]) FreeSprite(table.entries[i]);
  }
}
