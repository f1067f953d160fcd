// Inside the headless graphics device: its objects, and the drawing of the
// textured quad into the back buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "screen/device.h"

struct MemoryTexture;
struct MemoryScreenDevice;

// Pixels start on a cache line, so that the blend's chunks are cache lines and its
// loads and stores never straddle two. They are made without throwing: a display
// too large for the memory left is a failed call, not an ended program.
class MemoryPixels {
 public:
  MemoryPixels() = default;
  MemoryPixels(const MemoryPixels&) = delete;
  MemoryPixels& operator=(const MemoryPixels&) = delete;
  ~MemoryPixels() { std::free(bytes_); }

  // count zero bytes in place of the old ones; false, and none, when memory is short.
  bool Allocate(size_t count) {
    std::free(bytes_);
    bytes_ = nullptr;
    size_ = 0;
    if (count == 0) return true;
    const size_t rounded = (count + kAlignment - 1) / kAlignment * kAlignment;
    bytes_ = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, rounded));
    if (!bytes_) return false;
    std::memset(bytes_, 0, count);
    size_ = count;
    return true;
  }
  void Fill(uint8_t value) {
    if (bytes_) std::memset(bytes_, value, size_);
  }
  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t k) { return bytes_[k]; }
  const uint8_t& operator[](size_t k) const { return bytes_[k]; }

 private:
  static constexpr size_t kAlignment = 64;
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

// A surface of 4-byte pixels. One inside a texture or a device counts its
// references on its container, as Direct3D surfaces do.
struct MemorySurface {
  int32_t references;
  MemoryTexture* texture;
  MemoryScreenDevice* device;
  int32_t width, height, pitch;
  D3DFORMAT format;
  MemoryPixels pixels;
  bool locked;
  bool contextOut;  // a GDI device context has been handed out
};

// What the last Present showed, kept without copying the back buffer: chunk k
// (kBlendChunkBytes long) of the picture is in pixels where kept[k] is set, else
// it is still in the back buffer, which has not changed there since. While shared,
// some chunks may be the back buffer's; otherwise pixels holds all of the picture.
struct MemoryPresented {
  MemoryPixels pixels;
  MemoryPixels kept;
  bool shared;
};

struct MemoryTexture {
  int32_t references;
  MemorySurface level0;
};

// Texture stage 0 and the blend, as the device states set them.
struct MemoryStages {
  uint32_t colourOp, colourArg1, colourArg2;
  uint32_t alphaOp, alphaArg1, alphaArg2;
  uint32_t alphaBlend, sourceBlend, destinationBlend;
  uint32_t vertexFormat;
};

struct MemoryScreenDevice {
  int32_t references;
  MemorySurface backBuffer;
  MemoryPresented presented;
  int32_t presentCount;
  MemoryStages stages;
  MemoryTexture* texture;
};

// Draws the textured quad of a triangle strip of four vertices in the vertex
// format XYZRHW | DIFFUSE | TEX1, laid out as an axis-aligned rectangle (top
// left, top right, bottom left, bottom right). False for any other shape. What
// the target's last Present showed is kept in presented before the target changes.
bool DrawMemoryQuad(MemorySurface* target, MemoryPresented* presented, const MemorySurface& texture,
                    const MemoryStages& stages, const void* vertices);

// Copies the chunks of the presented picture still in the back buffer, so that the
// back buffer may change anywhere.
void KeepAllPresented(MemoryPresented* presented, const MemorySurface& backBuffer);
