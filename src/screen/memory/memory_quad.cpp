// The textured quad of the headless device: nearest-texel sampling with pixel
// centres at integer coordinates (Direct3D 9's rule), texture stage 0, and the
// blend S × a + D × (1 − a) rounded to nearest. The fourth byte of a blended
// back-buffer pixel is left undefined, as an X8R8G8B8 target's is.
#include <cmath>
#include <cstring>

#include "screen/memory/memory_blend.h"
#include "screen/memory/memory_objects.h"

namespace {
struct Span {  // pixels [begin, end) of the target, on both axes
  int32_t x0, x1, y0, y1;
};

// A pixel centre on the left or top edge is inside, one on the right or bottom is not.
int32_t FirstCentreFrom(float edge, int32_t limit) {
  double c = std::ceil(static_cast<double>(edge));
  if (c < 0) return 0;
  if (c > limit) return limit;
  return static_cast<int32_t>(c);
}

uint8_t Channel(uint32_t colour, int32_t shift) {
  return (colour >> shift) & 0xFF;
}

bool StandardBlend(const MemoryStages& s) {
  return s.alphaBlend && s.sourceBlend == D3DBLEND_SRCALPHA &&
         s.destinationBlend == D3DBLEND_INVSRCALPHA;
}

bool IsTextureColourOnly(const MemoryStages& s, uint32_t diffuse) {
  if (s.colourOp == D3DTOP_SELECTARG1) return s.colourArg1 == D3DTA_TEXTURE;
  return s.colourOp == D3DTOP_MODULATE && s.colourArg1 == D3DTA_TEXTURE &&
         s.colourArg2 == D3DTA_DIFFUSE && (diffuse & 0x00FFFFFFu) == 0x00FFFFFFu;
}

// The factor the texel's alpha is multiplied by, or -1 when the stage does otherwise.
int32_t AlphaFactor(const MemoryStages& s, uint32_t diffuse) {
  if (s.alphaOp == D3DTOP_SELECTARG1 && s.alphaArg1 == D3DTA_TEXTURE) return 255;
  bool diffuseArg2 = s.alphaArg2 == D3DTA_DIFFUSE || s.alphaArg2 == D3DTA_CURRENT;
  if (s.alphaOp == D3DTOP_MODULATE && s.alphaArg1 == D3DTA_TEXTURE && diffuseArg2) {
    return Channel(diffuse, 24);
  }
  return -1;
}

// Texel (i, j) on pixel (offsetX + i, offsetY + j), the texture's colour at the given factor.
void DrawWholeTexture(MemorySurface* target, const MemorySurface& texture, const Span& span,
                      int32_t offsetX, int32_t offsetY, uint32_t intensity) {
  for (int32_t y = span.y0; y < span.y1; ++y) {
    uint8_t* row = target->pixels.data() + static_cast<size_t>(y) * target->pitch + span.x0 * 4;
    const uint8_t* texels = texture.pixels.data() +
                            static_cast<size_t>(y - offsetY) * texture.pitch +
                            static_cast<size_t>(span.x0 - offsetX) * 4;
    BlendTexels(row, texels, span.x1 - span.x0, intensity);
  }
}

// A texture lying exactly on the target: one run over all its pixels, of which
// only the chunks that may still change are blended, and which keeps only the
// chunks of the presented picture that it changes. The chunks written in the
// texture since it was last laid over the target may change again.
void DrawTextureOnTarget(MemoryScreenDevice* device, MemorySurface* texture, uint32_t intensity) {
  MemorySurface* target = &device->backBuffer;
  uint64_t* active = MarkWords(device->active);
  uint64_t* written = MarkWords(texture->written);
  const size_t bytes = target->pixels.size();
  if (device->settledSerial != texture->texture->serial || device->settledIntensity != intensity) {
    MarkAllChunks(active, (bytes + kWriteMarkBytes - 1) / kWriteMarkBytes);
    device->settledSerial = texture->texture->serial;
    device->settledIntensity = intensity;
  }
  for (size_t w = 0; w < ChunkMarkWords(bytes); ++w) {
    active[w] |= written[w];
    written[w] = 0;
  }
  MemoryPresented& presented = device->presented;
  BlendActiveChunks(target->pixels.data(), texture->pixels.data(), target->width * target->height,
                    intensity, active, MarkWords(device->changed),
                    presented.shared ? presented.pixels.data() : nullptr);
}

uint32_t Argument(uint32_t argument, uint32_t texel, uint32_t diffuse, int32_t shift) {
  return Channel(argument == D3DTA_TEXTURE ? texel : diffuse, shift);
}

uint32_t Combine(uint32_t op, uint32_t first, uint32_t second) {
  return op == D3DTOP_MODULATE ? (first * second + 127) / 255 : first;
}

// Any stage settings, any placement and texture coordinates of the rectangle.
void DrawSampled(MemorySurface* target, const MemorySurface& texture, const MemoryStages& s,
                 const QuadVertex* v, const Span& span) {
  const uint32_t diffuse = v[0].diffuse;
  const bool blend = StandardBlend(s);
  const double width = v[1].x - v[0].x, height = v[2].y - v[0].y;
  for (int32_t y = span.y0; y < span.y1; ++y) {
    double fy = (y - v[0].y) / height;
    double tv = v[0].v + fy * (v[2].v - v[0].v);
    int32_t ty = static_cast<int32_t>(std::floor(tv * texture.height));
    ty = ty < 0 ? 0 : (ty >= texture.height ? texture.height - 1 : ty);
    uint8_t* row = target->pixels.data() + static_cast<size_t>(y) * target->pitch;
    for (int32_t x = span.x0; x < span.x1; ++x) {
      double fx = (x - v[0].x) / width;
      double tu = v[0].u + fx * (v[1].u - v[0].u);
      int32_t tx = static_cast<int32_t>(std::floor(tu * texture.width));
      tx = tx < 0 ? 0 : (tx >= texture.width ? texture.width - 1 : tx);
      uint32_t texel;
      std::memcpy(&texel, &texture.pixels[static_cast<size_t>(ty) * texture.pitch + tx * 4], 4);
      uint32_t a1 = Argument(s.alphaArg1, texel, diffuse, 24);
      uint32_t a2 =
          Argument(s.alphaArg2 == D3DTA_CURRENT ? D3DTA_DIFFUSE : s.alphaArg2, texel, diffuse, 24);
      uint32_t alpha = s.alphaOp == D3DTOP_MODULATE ? a1 * a2 : a1 * 255;
      uint8_t* pixel = row + x * 4;
      for (int32_t c = 0; c < 3; ++c) {
        int32_t shift = 8 * c;
        uint32_t colour = Combine(s.colourOp, Argument(s.colourArg1, texel, diffuse, shift),
                                  Argument(s.colourArg2, texel, diffuse, shift));
        pixel[c] = blend ? BlendByte(colour, pixel[c], alpha) : static_cast<uint8_t>(colour);
      }
      if (!blend) pixel[3] = static_cast<uint8_t>((alpha + 127) / 255);
    }
  }
}
}  // namespace

bool DrawMemoryQuad(MemoryScreenDevice* device, MemorySurface* textureSurface,
                    const MemoryStages& stages, const void* vertices) {
  MemorySurface* target = &device->backBuffer;
  const MemorySurface& texture = *textureSurface;
  FinishClear(target);
  target->blank = false;
  QuadVertex v[4];
  std::memcpy(v, vertices, sizeof v);
  bool rectangle = v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x &&
                   v[0].v == v[1].v && v[2].v == v[3].v && v[0].u == v[2].u && v[1].u == v[3].u;
  if (!rectangle) return false;
  if (!(v[0].x < v[1].x && v[0].y < v[2].y)) return true;  // nothing covered
  Span span{FirstCentreFrom(v[0].x, target->width), FirstCentreFrom(v[1].x, target->width),
            FirstCentreFrom(v[0].y, target->height), FirstCentreFrom(v[2].y, target->height)};
  if (span.x0 >= span.x1 || span.y0 >= span.y1) return true;

  const uint32_t diffuse = v[0].diffuse;
  const int32_t factor = AlphaFactor(stages, diffuse);
  const float shiftedLeft = v[0].x + 0.5f, shiftedTop = v[0].y + 0.5f;
  bool oneToOne = v[0].u == 0 && v[1].u == 1 && v[0].v == 0 && v[2].v == 1 &&
                  v[1].x - v[0].x == static_cast<float>(texture.width) &&
                  v[2].y - v[0].y == static_cast<float>(texture.height) &&
                  shiftedLeft == std::floor(shiftedLeft) && shiftedTop == std::floor(shiftedTop);
  if (oneToOne && factor >= 0 && StandardBlend(stages) && IsTextureColourOnly(stages, diffuse)) {
    const auto left = static_cast<int32_t>(shiftedLeft), top = static_cast<int32_t>(shiftedTop);
    if (left == 0 && top == 0 && texture.width == target->width &&
        texture.height == target->height) {
      DrawTextureOnTarget(device, textureSurface, static_cast<uint32_t>(factor));
      return true;
    }
    TouchBackBuffer(device);
    DrawWholeTexture(target, texture, span, left, top, static_cast<uint32_t>(factor));
  } else {
    TouchBackBuffer(device);
    DrawSampled(target, texture, stages, v, span);
  }
  return true;
}
