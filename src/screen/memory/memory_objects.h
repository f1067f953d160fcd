// Inside the headless graphics device: its objects, and the drawing of the
// textured quad into the back buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/device.h"

struct MemoryTexture;
struct MemoryScreenDevice;

// A surface of 4-byte pixels. One inside a texture or a device counts its
// references on its container, as Direct3D surfaces do.
struct MemorySurface {
  int32_t references;
  MemoryTexture* texture;
  MemoryScreenDevice* device;
  int32_t width, height, pitch;
  D3DFORMAT format;
  std::vector<uint8_t> pixels;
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
  std::vector<uint8_t> presented;
  int32_t presentCount;
  MemoryStages stages;
  MemoryTexture* texture;
};

// Draws the textured quad of a triangle strip of four vertices in the vertex
// format XYZRHW | DIFFUSE | TEX1, laid out as an axis-aligned rectangle (top
// left, top right, bottom left, bottom right). False for any other shape.
bool DrawMemoryQuad(MemorySurface* target, const MemorySurface& texture, const MemoryStages& stages,
                    const void* vertices);
