// Binds the graphics-device seam to surfaces in memory: a back buffer that keeps
// its content, presentation into a picture tests read. The device is never lost;
// a Reset turns the back buffer black, as a lost one is. Not
// provided: 16-bit back buffers, shapes other than the axis-aligned textured
// rectangle, blend factors other than SRCALPHA/INVSRCALPHA.
#include "screen/memory/memory_device.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "screen/memory/memory_blend.h"
#include "screen/memory/memory_objects.h"

namespace {
// One limit for the sides of textures, plain surfaces and the back buffer; sides run from 1 up to
// and including this.
constexpr uint32_t kMaximumTextureSize = kMemoryLargestPicture;
constexpr uint32_t kBlendZero = 1;  // D3DBLEND_ZERO
constexpr uint32_t kBlendOne = 2;   // D3DBLEND_ONE

// State of the whole binding, shared by every call. At most one device is open at a time, and the
// display mode, caps and refusal record are set from outside through the functions at the end.
struct MemoryDeviceState {
  D3DDISPLAYMODE mode;
  uint32_t devCaps;
  int32_t direct3dReferences;
  MemoryScreenDevice* device;  // the one open device
  // Incremented before use, so the first texture's serial is 1 and no two textures get the same
  // serial.
  uint64_t texturesMade;
  // The last object refused for want of memory, which callers that go on
  // without it (the sprite's copy for GDI) never report.
  int32_t refusals;
  int32_t refusedWidth, refusedHeight;
};
// Starts at 1024 × 768, 60 Hz, X8R8G8B8, with vertices placed by the device; ResetMemoryDevice
// puts mode and caps back to these values.
MemoryDeviceState state{
    {1024, 768, 60, D3DFMT_X8R8G8B8}, D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0, nullptr, 0, 0, 0, 0};

// Records the request and returns E_OUTOFMEMORY for the caller to pass on. Each refusal adds one
// to the count, and only the latest refusal's size is kept.
HRESULT RefuseForMemory(uint32_t width, uint32_t height) {
  ++state.refusals;
  state.refusedWidth = static_cast<int32_t>(width);
  state.refusedHeight = static_cast<int32_t>(height);
  return E_OUTOFMEMORY;
}
// Only its address is used: Direct3DCreate9 hands out that same pointer every time, and no method
// reads the object it is given.
char direct3dObject;

bool IsThirtyTwoBit(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

// False when there is not memory enough for its pixels.
bool ShapeSurface(MemorySurface* surface, int32_t width, int32_t height, D3DFORMAT format) {
  surface->width = width;
  surface->height = height;
  // Rows are packed with no padding. A width of 640 gives a pitch of 2560 and, with 480 rows,
  // 1,228,800 bytes.
  surface->pitch = width * 4;
  surface->format = format;
  // A fresh surface counts as all zeros, which lets FillWords and Clear skip writing black over
  // it.
  surface->blank = true;
  return surface->pixels.Allocate(static_cast<size_t>(surface->pitch) * height);
}

// The settings a fresh device has. Reset calls this too, so render and stage state set before a
// Reset does not survive it.
void DefaultStages(MemoryStages* s) {
  *s = MemoryStages{D3DTOP_MODULATE,
                    D3DTA_TEXTURE,
                    D3DTA_CURRENT,
                    D3DTOP_SELECTARG1,
                    D3DTA_TEXTURE,
                    D3DTA_CURRENT,
                    0,
                    kBlendOne,
                    kBlendZero,
                    0};
}

// A fill with zero leaves a blank surface as it is, untouched: a clear of fresh
// memory costs nothing.
void FillWords(MemorySurface* surface, uint32_t value, int32_t x0, int32_t y0, int32_t x1,
               int32_t y1) {
  // A pending full clear is written first; otherwise a later FinishClear would paint over this
  // fill.
  FinishClear(surface);
  // Clipped to the surface as a half-open rectangle: on a surface 8 wide, x0 = −5 and x1 = 10 fill
  // columns 0 to 7.
  const int32_t left = std::max(x0, 0), right = std::min(x1, surface->width);
  const int32_t top = std::max(y0, 0), bottom = std::min(y1, surface->height);
  if (left >= right || top >= bottom) return;
  const bool zero = value == 0;
  if (surface->blank && zero) return;
  const auto count = static_cast<size_t>(right - left);
  for (int32_t y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(surface->pixels.data() +
                                            static_cast<size_t>(y) * surface->pitch) +
                left;
    std::fill_n(row, count, value);
  }
  // Only zeros over the whole surface make it blank again; any other value, or zeros over a part,
  // leaves it not blank. Callers mark chunks written or touch the back buffer themselves.
  surface->blank =
      zero && left == 0 && top == 0 && right == surface->width && bottom == surface->height;
}

// Handles are the objects themselves; these casts hold only for handles this binding made.
MemoryScreenDevice* AsDevice(Direct3DDevice* device) {
  return reinterpret_cast<MemoryScreenDevice*>(device);
}
MemorySurface* AsSurface(Direct3DSurface* surface) {
  return reinterpret_cast<MemorySurface*>(surface);
}
MemoryTexture* AsTexture(Direct3DTexture* texture) {
  return reinterpret_cast<MemoryTexture*>(texture);
}

// Rounded up, so a last part-chunk counts as one.
size_t ChunksOf(const MemorySurface& surface) {
  return (surface.pixels.size() + kWriteMarkBytes - 1) / kWriteMarkBytes;
}

// Before the back buffer's pixels are handed out other than to the blend, to be
// written when forWriting.
void HandOutPixels(MemorySurface* surface, bool forWriting) {
  FinishClear(surface);
  // A holder with write access may change any byte, so nothing can be assumed zero any more.
  if (forWriting) surface->blank = false;
  if (!surface->device) return;
  if (forWriting) {
    // The presented picture takes its own copy before the back buffer can change, and every chunk
    // becomes changed and active.
    TouchBackBuffer(surface->device);
  } else {
    // A read still ends any sharing, so from here on the presented picture has its own copy.
    KeepAllPresented(surface->device);
  }
}

// A texture's pixels written anywhere.
void MarkAllWritten(MemorySurface* surface) {
  if (surface->texture) MarkAllChunks(MarkWords(surface->written), ChunksOf(*surface));
}

// The texture and its level-0 surface share this one count: GetSurfaceLevel adds to it, and
// releasing that surface takes from it.
void ReleaseTextureObject(MemoryTexture* texture) {
  if (--texture->references == 0) delete texture;
}

// The device and its back buffer share this count in the same way, through GetBackBuffer. Clearing
// state.device lets CreateDevice make a new one and makes MemoryBackBuffer return null.
void ReleaseDeviceObject(MemoryScreenDevice* device) {
  if (--device->references > 0) return;
  if (state.device == device) state.device = nullptr;
  delete device;
}

struct MemoryGraphicsDeviceBinding : GraphicsDevice {
  bool LoadDeviceLibrary(const char*) override { return true; }
  bool FindCreateFunction(const char*) override { return true; }
  Direct3DObject* Direct3DCreate9(uint32_t sdkVersion) override {
    // Any other version gets null and no reference.
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    ++state.direct3dReferences;
    return reinterpret_cast<Direct3DObject*>(&direct3dObject);
  }

  uint32_t GetAdapterModeCount(Direct3DObject*, uint32_t adapter, D3DFORMAT format) override {
    // One mode, and only in the format the display mode was given.
    return adapter == D3DADAPTER_DEFAULT && format == state.mode.Format ? 1 : 0;
  }
  HRESULT GetAdapterDisplayMode(Direct3DObject*, uint32_t adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    *mode = state.mode;
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(Direct3DObject*, uint32_t adapter, D3DDEVTYPE type,
                        uint32_t* devCaps) override {
    // Only the HAL type on the default adapter; anything else is refused and devCaps is left
    // untouched.
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    *devCaps = state.devCaps;
    return D3D_OK;
  }
  HRESULT CreateDevice(Direct3DObject*, uint32_t, D3DDEVTYPE, WindowHandle, uint32_t,
                       D3DPRESENT_PARAMETERS* p, Direct3DDevice** device) override {
    // A second device is refused while one is open, as is any 16-bit format or a side of 0 or past
    // the limit.
    if (state.device || !IsThirtyTwoBit(p->BackBufferFormat) || p->BackBufferWidth == 0 ||
        p->BackBufferHeight == 0 || p->BackBufferWidth > kMaximumTextureSize ||
        p->BackBufferHeight > kMaximumTextureSize) {
      return D3DERR_NOTAVAILABLE;
    }
    // nothrow, so a failed allocation is reported as E_OUTOFMEMORY rather than thrown.
    auto* made = new (std::nothrow) MemoryScreenDevice{};
    if (!made) return RefuseForMemory(p->BackBufferWidth, p->BackBufferHeight);
    // The caller's reference; GetBackBuffer adds one for each surface it hands out.
    made->references = 1;
    // The back buffer is part of the device, and this link is how surface calls reach the device.
    made->backBuffer.device = made;
    // The presented picture has the back buffer's size, since pitch is width × 4: 800 × 600 gives
    // 1,920,000 bytes. Each side is at most the limit, and the product is taken in size_t.
    const size_t bytes = static_cast<size_t>(p->BackBufferWidth) * p->BackBufferHeight * 4u;
    if (!ShapeSurface(&made->backBuffer, static_cast<int32_t>(p->BackBufferWidth),
                      static_cast<int32_t>(p->BackBufferHeight), p->BackBufferFormat) ||
        !made->presented.pixels.Allocate(bytes) || !AllocateChunkMarks(&made->changed, bytes) ||
        !AllocateChunkMarks(&made->active, bytes)) {
      delete made;
      return RefuseForMemory(p->BackBufferWidth, p->BackBufferHeight);
    }
    // Nothing has been presented yet, so every chunk counts as changed, and each must be
    // considered by the next blend.
    MarkAllChunks(MarkWords(made->changed), ChunksOf(made->backBuffer));
    MarkAllChunks(MarkWords(made->active), ChunksOf(made->backBuffer));
    DefaultStages(&made->stages);
    state.device = made;
    *device = reinterpret_cast<Direct3DDevice*>(made);
    return D3D_OK;
  }
  void ReleaseDirect3D(Direct3DObject*) override { --state.direct3dReferences; }

  HRESULT TestCooperativeLevel(Direct3DDevice*) override { return D3D_OK; }
  // The new parameters are ignored: size and format stay as created.
  HRESULT Reset(Direct3DDevice* device, D3DPRESENT_PARAMETERS*) override {
    MemoryScreenDevice* d = AsDevice(device);
    // Touched first, so the last presented picture is copied out before the back buffer is zeroed.
    TouchBackBuffer(d);
    d->backBuffer.clearPending = false;
    d->backBuffer.pixels.Fill(0);
    d->backBuffer.blank = true;
    DefaultStages(&d->stages);
    // The bound texture is dropped, so a draw fails until SetTexture is called again.
    d->texture = nullptr;
    return D3D_OK;
  }
  // The source rectangle is shown as it is; the destination only places it. All of
  // a back buffer nobody holds is shown in place, its chunks kept as the blend
  // changes them. A part is copied over what is kept: the chunks not marked
  // changed show the back buffer's pixels already.
  HRESULT Present(Direct3DDevice* device, const WindowRect* source, const WindowRect*) override {
    MemoryScreenDevice* d = AsDevice(device);
    // A pending full clear is written so that what is shown includes it.
    FinishClear(&d->backBuffer);
    MemoryPresented& p = d->presented;
    const MemorySurface& b = d->backBuffer;
    // Counted for whole and partial presents alike.
    ++d->presentCount;
    WindowRect whole{0, 0, b.width, b.height};
    const WindowRect& r = source ? *source : whole;
    // Whole and held by nobody: no copy at all. The changed marks start empty, and until something
    // writes, the back buffer is the presented picture.
    if (r.left <= 0 && r.top <= 0 && r.right >= b.width && r.bottom >= b.height && !b.locked &&
        !b.contextOut) {
      d->changed.Fill(0);
      p.shared = true;
      return D3D_OK;
    }
    // Otherwise the clipped rows are copied into the kept picture and the changed marks stay as
    // they are. A source of {−10, 5, 100, 8} on a back buffer 64 wide copies rows 5 to 7, columns
    // 0 to 63.
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, b.height); ++y) {
      int32_t x0 = std::max(r.left, 0), x1 = std::min(r.right, b.width);
      // The columns are the same for every row, so an empty span ends the loop at once.
      if (x0 >= x1) break;
      size_t offset = static_cast<size_t>(y) * b.pitch + x0 * 4;
      std::memcpy(&p.pixels[offset], &b.pixels[offset], static_cast<size_t>(x1 - x0) * 4);
    }
    return D3D_OK;
  }
  HRESULT GetBackBuffer(Direct3DDevice* device, uint32_t swapChain, uint32_t index,
                        D3DBACKBUFFER_TYPE, Direct3DSurface** surface) override {
    // One swap chain with one back buffer.
    if (swapChain != 0 || index != 0) return D3DERR_INVALIDCALL;
    MemoryScreenDevice* d = AsDevice(device);
    // The surface holds a device reference, given back through ReleaseSurface.
    ++d->references;
    *surface = reinterpret_cast<Direct3DSurface*>(&d->backBuffer);
    return D3D_OK;
  }
  HRESULT BeginScene(Direct3DDevice*) override { return D3D_OK; }
  HRESULT EndScene(Direct3DDevice*) override { return D3D_OK; }
  HRESULT Clear(Direct3DDevice* device, uint32_t count, const D3DRECT* rects, uint32_t flags,
                D3DCOLOR colour, float, uint32_t) override {
    // Depth and stencil are ignored; without the target flag nothing changes.
    if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
    MemorySurface* b = &AsDevice(device)->backBuffer;
    // Before any pixel changes, the presented picture gets its own copy.
    TouchBackBuffer(AsDevice(device));
    // Deferred only while no lock or context is out. A holder already has the pixels and would not
    // see a recorded clear, so the fills below write at once.
    if ((count == 0 || !rects) && !b->locked && !b->contextOut) {
      // All of it: written when first needed; black on a blank one is nothing to write.
      if (!(b->blank && colour == 0)) {
        b->clearPending = true;
        b->clearValue = colour;
        b->blank = colour == 0;
      }
      return D3D_OK;
    }
    if (count == 0 || !rects) {
      FillWords(b, colour, 0, 0, b->width, b->height);
      return D3D_OK;
    }
    // D3DRECT corners are taken as half-open rectangles, each clipped by FillWords; the colour is
    // written as the 32-bit word given.
    for (uint32_t i = 0; i < count; ++i) {
      FillWords(b, colour, rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    return D3D_OK;
  }
  HRESULT SetRenderState(Direct3DDevice* device, D3DRENDERSTATETYPE state,
                         uint32_t value) override {
    // Only these three render states are kept; any other is accepted and ignored.
    MemoryStages& s = AsDevice(device)->stages;
    if (state == D3DRS_ALPHABLENDENABLE) s.alphaBlend = value;
    if (state == D3DRS_SRCBLEND) s.sourceBlend = value;
    if (state == D3DRS_DESTBLEND) s.destinationBlend = value;
    return D3D_OK;
  }
  HRESULT SetFVF(Direct3DDevice* device, uint32_t vertexFormat) override {
    AsDevice(device)->stages.vertexFormat = vertexFormat;
    return D3D_OK;
  }
  HRESULT SetTextureStageState(Direct3DDevice* device, uint32_t stage,
                               D3DTEXTURESTAGESTATETYPE type, uint32_t value) override {
    // Only stage 0 is kept.
    if (stage != 0) return D3D_OK;
    MemoryStages& s = AsDevice(device)->stages;
    if (type == D3DTSS_COLOROP) s.colourOp = value;
    if (type == D3DTSS_COLORARG1) s.colourArg1 = value;
    if (type == D3DTSS_COLORARG2) s.colourArg2 = value;
    if (type == D3DTSS_ALPHAOP) s.alphaOp = value;
    if (type == D3DTSS_ALPHAARG1) s.alphaArg1 = value;
    if (type == D3DTSS_ALPHAARG2) s.alphaArg2 = value;
    return D3D_OK;
  }
  // Sampling is always from the nearest texel.
  HRESULT SetSamplerState(Direct3DDevice*, uint32_t, D3DSAMPLERSTATETYPE, uint32_t) override {
    return D3D_OK;
  }
  HRESULT SetSoftwareVertexProcessing(Direct3DDevice*, int32_t) override { return D3D_OK; }
  // Usage and pool are ignored; only one level is supported.
  HRESULT CreateTexture(Direct3DDevice*, uint32_t width, uint32_t height, uint32_t levels, uint32_t,
                        D3DFORMAT format, D3DPOOL, Direct3DTexture** texture) override {
    if (levels != 1 || !IsThirtyTwoBit(format) || width == 0 || height == 0 ||
        width > kMaximumTextureSize || height > kMaximumTextureSize) {
      return D3DERR_INVALIDCALL;
    }
    auto* made = new (std::nothrow) MemoryTexture{};
    if (!made) return RefuseForMemory(width, height);
    made->references = 1;
    made->serial = ++state.texturesMade;
    // The back-link that marks this as a texture's surface, which decides how MarkAllWritten,
    // LockedWriteMarks and ReleaseSurface treat it.
    made->level0.texture = made;
    if (!ShapeSurface(&made->level0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                      format) ||
        !AllocateChunkMarks(&made->level0.written, made->level0.pixels.size())) {
      delete made;
      return RefuseForMemory(width, height);
    }
    *texture = reinterpret_cast<Direct3DTexture*>(made);
    return D3D_OK;
  }
  HRESULT CreateOffscreenPlainSurface(Direct3DDevice*, uint32_t width, uint32_t height,
                                      D3DFORMAT format, D3DPOOL,
                                      Direct3DSurface** surface) override {
    if (!IsThirtyTwoBit(format) || width == 0 || height == 0 || width > kMaximumTextureSize ||
        height > kMaximumTextureSize) {
      return D3DERR_INVALIDCALL;
    }
    auto* made = new (std::nothrow) MemorySurface{};
    if (!made) return RefuseForMemory(width, height);
    // A plain surface has neither texture nor device, so it keeps its own count and no written
    // marks.
    made->references = 1;
    if (!ShapeSurface(made, static_cast<int32_t>(width), static_cast<int32_t>(height), format)) {
      delete made;
      return RefuseForMemory(width, height);
    }
    *surface = reinterpret_cast<Direct3DSurface*>(made);
    return D3D_OK;
  }
  HRESULT SetTexture(Direct3DDevice* device, uint32_t stage, Direct3DTexture* texture) override {
    // Held without a reference; other stages are ignored.
    if (stage == 0) AsDevice(device)->texture = AsTexture(texture);
    return D3D_OK;
  }
  HRESULT DrawPrimitiveUP(Direct3DDevice* device, D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                          const void* vertices, uint32_t stride) override {
    MemoryScreenDevice* d = AsDevice(device);
    // Only the axis-aligned textured rectangle is drawn: a strip of two triangles of QuadVertex,
    // with a texture bound and the quad's vertex format set.
    if (type != D3DPT_TRIANGLESTRIP || primitiveCount != 2 || stride != sizeof(QuadVertex) ||
        !d->texture || d->stages.vertexFormat != kQuadVertexFormat) {
      return D3DERR_INVALIDCALL;
    }
    return DrawMemoryQuad(d, &d->texture->level0, d->stages, vertices) ? D3D_OK
                                                                       : D3DERR_INVALIDCALL;
  }
  void ReleaseDevice(Direct3DDevice* device) override { ReleaseDeviceObject(AsDevice(device)); }

  HRESULT GetSurfaceLevel(Direct3DTexture* texture, uint32_t level,
                          Direct3DSurface** surface) override {
    if (level != 0) return D3DERR_INVALIDCALL;
    MemoryTexture* t = AsTexture(texture);
    ++t->references;
    *surface = reinterpret_cast<Direct3DSurface*>(&t->level0);
    return D3D_OK;
  }
  void ReleaseTexture(Direct3DTexture* texture) override {
    ReleaseTextureObject(AsTexture(texture));
  }

  HRESULT LockRect(Direct3DSurface* surface, D3DLOCKED_RECT* locked, uint32_t flags) override {
    MemorySurface* s = AsSurface(surface);
    // One holder at a time: a lock and a context exclude each other.
    if (s->locked || s->contextOut) return D3DERR_INVALIDCALL;
    s->lockedForWriting = (flags & D3DLOCK_READONLY) == 0;
    // Until LockedWriteMarks is asked for, unlocking marks the whole texture written.
    s->lockerMarks = false;
    HandOutPixels(s, s->lockedForWriting);
    s->locked = true;
    locked->Pitch = s->pitch;
    locked->pBits = s->pixels.data();
    return D3D_OK;
  }
  HRESULT UnlockRect(Direct3DSurface* surface) override {
    MemorySurface* s = AsSurface(surface);
    if (!s->locked) return D3DERR_INVALIDCALL;
    s->locked = false;
    // A writer that took the marks set them itself; one that did not gets every chunk marked.
    if (s->lockedForWriting && !s->lockerMarks) MarkAllWritten(s);
    // Written while the lock lasted, after any Present within it.
    if (s->lockedForWriting && s->device) TouchBackBuffer(s->device);
    // A sprite's staging copy that holds nothing but zeros (a fresh sprite's,
    // filled black) keeps no pages until it is written again.
    if (s->blank && !s->device) s->pixels.GiveBackPages();
    return D3D_OK;
  }
  HRESULT GetDC(Direct3DSurface* surface, DeviceContextHandle* context) override {
    MemorySurface* s = AsSurface(surface);
    if (s->locked || s->contextOut) return D3DERR_INVALIDCALL;
    // Drawing through the context keeps blank true itself (a fill of black on a
    // blank surface writes nothing), so handing it out changes nothing yet.
    const bool blank = s->blank;
    // HandOutPixels would set blank false; it is put back just after.
    HandOutPixels(s, true);
    s->blank = blank;
    s->contextOut = true;
    *context = s;
    return D3D_OK;
  }
  HRESULT ReleaseDC(Direct3DSurface* surface, DeviceContextHandle context) override {
    MemorySurface* s = AsSurface(surface);
    if (!s->contextOut || context != s) return D3DERR_INVALIDCALL;
    s->contextOut = false;
    // Drawing through the context is not tracked by chunk, so the whole texture counts as written,
    // and the back buffer is touched after the drawing.
    MarkAllWritten(s);
    if (s->device) TouchBackBuffer(s->device);
    return D3D_OK;
  }
  bool HoldsOnlyZeros(Direct3DSurface* surface) override { return AsSurface(surface)->blank; }
  uint64_t* LockedWriteMarks(Direct3DSurface* surface) override {
    MemorySurface* s = AsSurface(surface);
    // Null unless a texture's surface is locked for writing; in that case UnlockRect marks
    // everything.
    if (!s->locked || !s->lockedForWriting || !s->texture) return nullptr;
    s->lockerMarks = true;
    return MarkWords(s->written);
  }
  // Each surface gives its release to whatever owns its count: the texture, the device, or the
  // surface itself.
  void ReleaseSurface(Direct3DSurface* surface) override {
    MemorySurface* s = AsSurface(surface);
    if (s->texture) {
      ReleaseTextureObject(s->texture);
    } else if (s->device) {
      ReleaseDeviceObject(s->device);
    } else if (--s->references == 0) {
      delete s;
    }
  }
  // As GDI on a 32-bit surface: blue, green, red, and 0 in the fourth byte.
  bool FillSolidRectangle(DeviceContextHandle context, const WindowRect& rect,
                          uint32_t colour) override {
    auto* s = static_cast<MemorySurface*>(context);
    // A colour of 0x00123456 becomes the word 0x00563412: its low and third bytes swap and the top
    // byte is 0.
    uint32_t value = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    FillWords(s, value, rect.left, rect.top, rect.right, rect.bottom);
    // Always succeeds; the written marks and the back buffer touch come with ReleaseDC.
    return true;
  }
};

// The one binding MemoryGraphicsDevice returns.
MemoryGraphicsDeviceBinding binding;

// Both pictures have the back buffer's shape, so its sizes are reported for either; each out
// pointer may be null.
const uint8_t* PictureOf(const MemoryPixels& pixels, int32_t* width, int32_t* height,
                         int32_t* pitch) {
  if (!state.device) return nullptr;
  const MemorySurface& b = state.device->backBuffer;
  if (width) *width = b.width;
  if (height) *height = b.height;
  if (pitch) *pitch = b.pitch;
  return pixels.data();
}
}  // namespace

// Scans every whole word; marks of size 0 hold none.
bool AnyChunkMarked(const MemoryPixels& marks) {
  const auto* words = reinterpret_cast<const uint64_t*>(marks.data());
  for (size_t w = 0; w < marks.size() / sizeof(uint64_t); ++w) {
    if (words[w] != 0) return true;
  }
  return false;
}

bool AllocateChunkMarks(MemoryPixels* marks, size_t bytes) {
  return marks->Allocate(ChunkMarkWords(bytes) * sizeof(uint64_t));
}

// KeepAllPresented must run first, while the changed marks still say which chunks the presented
// picture shares with the back buffer. Marking first would leave those chunks uncopied.
void TouchBackBuffer(MemoryScreenDevice* device) {
  KeepAllPresented(device);
  const size_t chunks = ChunksOf(device->backBuffer);
  MarkAllChunks(MarkWords(device->changed), chunks);
  MarkAllChunks(MarkWords(device->active), chunks);
}

void FinishClear(MemorySurface* surface) {
  if (!surface->clearPending) return;
  surface->clearPending = false;
  // Rows are packed, so width × height words cover the whole buffer.
  const auto count = static_cast<size_t>(surface->width) * static_cast<size_t>(surface->height);
  std::fill_n(reinterpret_cast<uint32_t*>(surface->pixels.data()), count, surface->clearValue);
}

// While shared, the presented picture's own copy is right only for chunks marked changed, kept
// there as the blend changed them. Every unmarked chunk still equals the back buffer and is
// copied: with ten chunks and chunks 3 and 7 marked, eight are copied.
void KeepAllPresented(MemoryScreenDevice* device) {
  MemoryPresented& presented = device->presented;
  FinishClear(&device->backBuffer);
  if (!presented.shared) return;
  const MemoryPixels& from = device->backBuffer.pixels;
  const uint64_t* changed = MarkWords(device->changed);
  for (size_t chunk = 0; chunk < ChunksOf(device->backBuffer); ++chunk) {
    const size_t at = chunk * kWriteMarkBytes;
    if (!IsChunkMarked(changed, chunk)) {
      // The last chunk may be shorter than a whole one.
      std::memcpy(&presented.pixels[at], &from[at], std::min(kWriteMarkBytes, from.size() - at));
    }
  }
  presented.shared = false;
}

GraphicsDevice* MemoryGraphicsDevice() {
  return &binding;
}

// Seen only by later mode queries; an open device keeps its size, and the refresh rate stays as it
// was.
void SetMemoryDisplayMode(int32_t width, int32_t height, D3DFORMAT format) {
  state.mode.Width = static_cast<uint32_t>(width);
  state.mode.Height = static_cast<uint32_t>(height);
  state.mode.Format = format;
}

// Null with no open device; a pending clear is written first so the reader sees it.
const uint8_t* MemoryBackBuffer(int32_t* width, int32_t* height, int32_t* pitch) {
  if (state.device) FinishClear(&state.device->backBuffer);
  return state.device ? PictureOf(state.device->backBuffer.pixels, width, height, pitch) : nullptr;
}

const uint8_t* MemoryPresentedPicture(int32_t* width, int32_t* height, int32_t* pitch) {
  MemoryScreenDevice* d = state.device;
  // Null until the open device has presented once.
  if (!d || d->presentCount == 0) return nullptr;
  FinishClear(&d->backBuffer);
  // Nothing written since a whole present: the back buffer is what was shown,
  // and a reader of the last picture (vennark-render) needs no copy of it.
  if (d->presented.shared && !AnyChunkMarked(d->changed)) {
    return PictureOf(d->backBuffer.pixels, width, height, pitch);
  }
  // Otherwise the presented picture takes its own copy, which ends sharing.
  KeepAllPresented(d);
  return PictureOf(d->presented.pixels, width, height, pitch);
}

int32_t MemoryPresentCount() {
  return state.device ? state.device->presentCount : 0;
}

// Both out pointers must be valid. Returns the number of refusals since the last
// ResetMemoryDevice, with the latest refusal's size.
int32_t MemoryRefusals(int32_t* width, int32_t* height) {
  *width = state.refusedWidth;
  *height = state.refusedHeight;
  return state.refusals;
}

// Only the memory binding's own GetDeviceCaps reports this.
void SetMemoryDeviceCaps(uint32_t devCaps) {
  state.devCaps = devCaps;
}

// Restores mode, caps and the refusal count; the open device, the texture serials and the last
// refused size stay as they are.
void ResetMemoryDevice() {
  state.mode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
  state.devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  state.refusals = 0;
}
