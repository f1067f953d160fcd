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
// too large for the memory left is a failed call, not an ended program. They come
// zeroed from calloc, so that pages nobody writes (a large picture that is never
// shown) take no memory.
class MemoryPixels {
 public:
  MemoryPixels() = default;
  MemoryPixels(const MemoryPixels&) = delete;
  MemoryPixels& operator=(const MemoryPixels&) = delete;
  ~MemoryPixels() { std::free(block_); }

  // count zero bytes in place of the old ones; false, and none, when memory is short.
  bool Allocate(size_t count) {
    std::free(block_);
    block_ = nullptr;
    bytes_ = nullptr;
    size_ = 0;
    if (count == 0) return true;
    block_ = std::calloc(count + kAlignment, 1);
    if (!block_) return false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(block_);
    bytes_ = reinterpret_cast<uint8_t*>((at + kAlignment - 1) & ~uintptr_t{kAlignment - 1});
    size_ = count;
    return true;
  }
  // Zeros in fresh pages in place of the old ones, which go back to the system;
  // the old ones are kept when memory is short, so that this never fails.
  void GiveBackPages() {
    if (!block_) return;
    void* fresh = std::calloc(size_ + kAlignment, 1);
    if (!fresh) {
      std::memset(bytes_, 0, size_);
      return;
    }
    std::free(block_);
    block_ = fresh;
    const uintptr_t at = reinterpret_cast<uintptr_t>(block_);
    bytes_ = reinterpret_cast<uint8_t*>((at + kAlignment - 1) & ~uintptr_t{kAlignment - 1});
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
  void* block_ = nullptr;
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
  bool lockedForWriting;
  bool lockerMarks;  // the locker marks in written what it writes
  bool contextOut;   // a GDI device context has been handed out
  // Every byte zero: as made, or filled so since. A blank surface needs no
  // clear to black, and keeps no pages once nobody holds its pixels.
  bool blank;
  // A clear of all of the back buffer, not yet written: it is written when its
  // pixels are first needed (the first frame's blend), so that it takes no
  // memory while the sprite is made.
  bool clearPending;
  uint32_t clearValue;
  // A texture's chunks written since a quad last took them (bits as the blend's).
  MemoryPixels written;
};

// What the last Present showed, kept without copying the back buffer: a chunk of
// the picture that the device marks changed is in pixels, any other is still in
// the back buffer, which has not changed there since. While shared, some chunks
// may be the back buffer's; otherwise pixels holds all of the picture.
struct MemoryPresented {
  MemoryPixels pixels;
  bool shared;
};

struct MemoryTexture {
  int32_t references;
  uint64_t serial;  // never the same for two textures of a process
  MemorySurface level0;
};

// Texture stage 0 and the blend, as the device states set them.
struct MemoryStages {
  uint32_t colourOp, colourArg1, colourArg2;
  uint32_t alphaOp, alphaArg1, alphaArg2;
  uint32_t alphaBlend, sourceBlend, destinationBlend;
  uint32_t vertexFormat;
};

// The back buffer's chunks as bits (see memory_blend.h). changed: written since the
// last Present. active: those the blend of the settled texture (by serial) at the
// settled intensity may still change; the others are settled, as blending them
// again would leave them as they are, until the texture or the back buffer is
// written there.
struct MemoryScreenDevice {
  int32_t references;
  MemorySurface backBuffer;
  MemoryPresented presented;
  MemoryPixels changed;
  MemoryPixels active;
  uint64_t settledSerial;
  uint32_t settledIntensity;
  int32_t presentCount;
  MemoryStages stages;
  MemoryTexture* texture;
};

inline uint64_t* MarkWords(MemoryPixels& marks) {
  return reinterpret_cast<uint64_t*>(marks.data());
}
inline const uint64_t* MarkWords(const MemoryPixels& marks) {
  return reinterpret_cast<const uint64_t*>(marks.data());
}

// Makes a set of chunk marks for pixels of this many bytes, none marked.
bool AllocateChunkMarks(MemoryPixels* marks, size_t bytes);
bool AnyChunkMarked(const MemoryPixels& marks);

// Draws the textured quad of a triangle strip of four vertices in the vertex
// format XYZRHW | DIFFUSE | TEX1, laid out as an axis-aligned rectangle (top
// left, top right, bottom left, bottom right), into the device's back buffer.
// False for any other shape. What the last Present showed is kept before the
// back buffer changes.
bool DrawMemoryQuad(MemoryScreenDevice* device, MemorySurface* texture, const MemoryStages& stages,
                    const void* vertices);

// Writes the back buffer's pending clear, if any: before anything reads or
// writes its pixels.
void FinishClear(MemorySurface* surface);

// Before the back buffer is written other than by the blend: keeps what the last
// Present showed, and marks every chunk changed and active.
void TouchBackBuffer(MemoryScreenDevice* device);

// Copies the chunks of the presented picture still in the back buffer, so that the
// back buffer may change anywhere.
void KeepAllPresented(MemoryScreenDevice* device);
