// Inside the headless graphics device: its objects, and the drawing of the
// textured quad into the back buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "screen/device.h"

struct MemoryTexture;
struct MemoryScreenDevice;

// Pixels start on a cache line, so that the blend's chunks are cache lines and its
// loads and stores never straddle two.
template <typename T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};
  CacheLineAllocator() = default;
  template <typename U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(size_t count) {
    return static_cast<T*>(::operator new(count * sizeof(T), kAlignment));
  }
  void deallocate(T* pointer, size_t) { ::operator delete(pointer, kAlignment); }
  bool operator==(const CacheLineAllocator&) const = default;
};
using MemoryPixels = std::vector<uint8_t, CacheLineAllocator<uint8_t>>;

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
  MemoryPixels presented;
  int32_t presentCount;
  MemoryStages stages;
  MemoryTexture* texture;
};

// Draws the textured quad of a triangle strip of four vertices in the vertex
// format XYZRHW | DIFFUSE | TEX1, laid out as an axis-aligned rectangle (top
// left, top right, bottom left, bottom right). False for any other shape.
bool DrawMemoryQuad(MemorySurface* target, const MemorySurface& texture, const MemoryStages& stages,
                    const void* vertices);
