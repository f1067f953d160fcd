// Binds the graphics-device seam to an SDL renderer on the screen's window: a
// render-target texture is the back buffer, a streaming texture with a copy in
// memory a managed texture, SDL's reset events the lost-device answers.
// Not provided: a second device, shapes other than the axis-aligned textured
// rectangle, other blend factors, and a child window off its window's origin.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "screen/device.h"
#include "screen/memory/memory_objects.h"
#include "window/sdl/sdl_window.h"

namespace {
struct SdlScreenDevice;
struct SdlTexture;

// A surface with its pixels in memory. One inside a texture or a device counts
// its references on its container, as Direct3D surfaces do.
struct SdlSurface {
  int32_t references;
  SdlTexture* texture;
  SdlScreenDevice* device;
  int32_t width, height, pitch;
  MemoryPixels pixels;  // made without throwing: a display too large is a failed call
  bool locked, lockedReadOnly, contextOut;
};

struct SdlTexture {
  int32_t references;
  SdlScreenDevice* device;
  SDL_Texture* texture;
  Uint32 format;
  SdlSurface level0;
  bool dirty;  // the copy in memory is newer than the renderer's
};

struct SdlStages {
  uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
  uint32_t alphaBlend, sourceBlend, destinationBlend;
};

// Lives while the device or any of its textures is referenced.
struct SdlScreenDevice {
  int32_t references;
  SDL_Window* window;
  Uint32 windowId;
  SDL_Renderer* renderer;
  SDL_Texture* target;
  SdlSurface backBuffer;
  SdlStages stages;
  SdlTexture* texture;
  std::vector<SdlTexture*> textures;
  bool deviceReset, deviceLossReported, targetsReset;
};

struct QuadVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

constexpr uint32_t kBlendZero = 1, kBlendOne = 2;  // D3DBLEND_ZERO, D3DBLEND_ONE

struct SdlDeviceState {
  SdlScreenDevice* device;
};
SdlDeviceState state;
char direct3dObject;

SdlScreenDevice* AsDevice(Direct3DDevice* d) {
  return reinterpret_cast<SdlScreenDevice*>(d);
}
SdlSurface* AsSurface(Direct3DSurface* s) {
  return reinterpret_cast<SdlSurface*>(s);
}
SdlTexture* AsTexture(Direct3DTexture* t) {
  return reinterpret_cast<SdlTexture*>(t);
}

D3DFORMAT FormatOfDisplay(Uint32 format) {
  switch (SDL_BITSPERPIXEL(format)) {
    case 15:
      return D3DFMT_X1R5G5B5;
    case 16:
      return D3DFMT_R5G6B5;
    default:
      return D3DFMT_X8R8G8B8;
  }
}

bool SdlFormatOf(D3DFORMAT format, Uint32* sdlFormat) {
  if (format == D3DFMT_A8R8G8B8)
    *sdlFormat = SDL_PIXELFORMAT_ARGB8888;
  else if (format == D3DFMT_X8R8G8B8)
    *sdlFormat = SDL_PIXELFORMAT_RGB888;
  else
    return false;
  return true;
}

// False when there is not memory enough for its pixels.
bool ShapeSurface(SdlSurface* surface, int32_t width, int32_t height) {
  surface->width = width;
  surface->height = height;
  surface->pitch = width * 4;
  return surface->pixels.Allocate(static_cast<size_t>(surface->pitch) * height);
}

// SDL destroys a window's renderer with the window and then must not be asked
// again: once the window is gone its objects are left to the end of the process.
bool WindowAlive(const SdlScreenDevice* d) {
  return SDL_GetWindowFromID(d->windowId) == d->window;
}

void DefaultStages(SdlStages* s) {
  *s = SdlStages{D3DTOP_MODULATE,
                 D3DTA_TEXTURE,
                 D3DTA_CURRENT,
                 D3DTOP_SELECTARG1,
                 D3DTA_TEXTURE,
                 D3DTA_CURRENT,
                 0,
                 kBlendOne,
                 kBlendZero};
}

SDL_Texture* MakeSdlTexture(SDL_Renderer* renderer, Uint32 format, int access, int32_t width,
                            int32_t height) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, format, access, width, height);
  if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return texture;
}

bool MakeTarget(SdlScreenDevice* d) {
  d->target = MakeSdlTexture(d->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                             d->backBuffer.width, d->backBuffer.height);
  if (!d->target) return false;
  // The fourth byte of the back buffer never shows through.
  SDL_SetTextureBlendMode(d->target, SDL_BLENDMODE_NONE);
  SDL_SetRenderTarget(d->renderer, d->target);
  SDL_SetRenderDrawBlendMode(d->renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(d->renderer, 0, 0, 0, 0);
  return SDL_RenderClear(d->renderer) == 0;
}

int WatchRenderEvents(void* userData, SDL_Event* event) {
  auto* d = static_cast<SdlScreenDevice*>(userData);
  if (event->type == SDL_RENDER_DEVICE_RESET) {
    d->deviceReset = true;
    d->deviceLossReported = false;
  } else if (event->type == SDL_RENDER_TARGETS_RESET) {
    d->targetsReset = true;
  }
  return 0;
}

void DestroyDevice(SdlScreenDevice* d) {
  SDL_DelEventWatch(WatchRenderEvents, d);
  if (WindowAlive(d)) {
    if (d->target) SDL_DestroyTexture(d->target);
    SDL_DestroyRenderer(d->renderer);
  }
  if (state.device == d) state.device = nullptr;
  delete d;
}

void ReleaseDeviceReference(SdlScreenDevice* d) {
  if (--d->references == 0) DestroyDevice(d);
}

void ReleaseTextureReference(SdlTexture* t) {
  if (--t->references > 0) return;
  SdlScreenDevice* d = t->device;
  d->textures.erase(std::find(d->textures.begin(), d->textures.end(), t));
  if (d->texture == t) d->texture = nullptr;
  if (t->texture && WindowAlive(d)) SDL_DestroyTexture(t->texture);
  delete t;
  ReleaseDeviceReference(d);
}

void FillWords(SdlSurface* s, uint32_t value, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = std::max(y0, 0); y < std::min(y1, s->height); ++y) {
    uint8_t* row = s->pixels.data() + static_cast<size_t>(y) * s->pitch;
    for (int32_t x = std::max(x0, 0); x < std::min(x1, s->width); ++x) {
      std::memcpy(row + x * 4, &value, 4);
    }
  }
}

uint8_t Channel(uint32_t colour, int shift) {
  return (colour >> shift) & 0xFF;
}

struct SdlGraphicsDeviceBinding : GraphicsDevice {
  // The video subsystem stands for the library: the window binding has usually started it.
  bool LoadDeviceLibrary(const char*) override {
    return SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  bool FindCreateFunction(const char*) override { return true; }
  Direct3DObject* Direct3DCreate9(uint32_t sdkVersion) override {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return reinterpret_cast<Direct3DObject*>(&direct3dObject);
  }

  uint32_t GetAdapterModeCount(Direct3DObject*, uint32_t adapter, D3DFORMAT format) override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &mode) != 0) return 0;
    return FormatOfDisplay(mode.format) == format ? 1 : 0;
  }
  HRESULT GetAdapterDisplayMode(Direct3DObject*, uint32_t adapter, D3DDISPLAYMODE* mode) override {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &desktop) != 0) {
      return D3DERR_INVALIDCALL;
    }
    *mode = D3DDISPLAYMODE{static_cast<uint32_t>(desktop.w), static_cast<uint32_t>(desktop.h),
                           static_cast<uint32_t>(desktop.refresh_rate),
                           FormatOfDisplay(desktop.format)};
    return D3D_OK;
  }
  // The renderer transforms every vertex itself.
  HRESULT GetDeviceCaps(Direct3DObject*, uint32_t, D3DDEVTYPE, uint32_t* devCaps) override {
    *devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    return D3D_OK;
  }
  HRESULT CreateDevice(Direct3DObject*, uint32_t, D3DDEVTYPE, WindowHandle, uint32_t,
                       D3DPRESENT_PARAMETERS* p, Direct3DDevice** device) override {
    SDL_Window* window = SdlWindowOf(p->hDeviceWindow);
    if (state.device || !window || SDL_GetRenderer(window)) return D3DERR_NOTAVAILABLE;
    // The copy in memory comes first: a display too large for the memory left
    // fails here, before the renderer's driver has to cope with it.
    auto* d = new (std::nothrow) SdlScreenDevice{};
    if (!d) return E_OUTOFMEMORY;
    d->references = 1;
    d->window = window;
    d->windowId = SDL_GetWindowID(window);
    d->backBuffer.device = d;
    DefaultStages(&d->stages);
    if (!ShapeSurface(&d->backBuffer, static_cast<int32_t>(p->BackBufferWidth),
                      static_cast<int32_t>(p->BackBufferHeight))) {
      delete d;
      return E_OUTOFMEMORY;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE;
    if (p->PresentationInterval == D3DPRESENT_INTERVAL_ONE) flags |= SDL_RENDERER_PRESENTVSYNC;
    d->renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_ACCELERATED);
    if (!d->renderer) d->renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_SOFTWARE);
    if (!d->renderer) {
      delete d;
      return D3DERR_NOTAVAILABLE;
    }
    if (!MakeTarget(d)) {
      DestroyDevice(d);
      return D3DERR_NOTAVAILABLE;
    }
    SDL_AddEventWatch(WatchRenderEvents, d);
    state.device = d;
    *device = reinterpret_cast<Direct3DDevice*>(d);
    return D3D_OK;
  }
  void ReleaseDirect3D(Direct3DObject*) override {}

  HRESULT TestCooperativeLevel(Direct3DDevice* device) override {
    SdlScreenDevice* d = AsDevice(device);
    if (d->deviceReset && !d->deviceLossReported) {
      d->deviceLossReported = true;
      return D3DERR_DEVICELOST;
    }
    return d->deviceReset || d->targetsReset ? D3DERR_DEVICENOTRESET : D3D_OK;
  }
  // Textures come back from their copies in memory; a lost back buffer comes back black.
  HRESULT Reset(Direct3DDevice* device, D3DPRESENT_PARAMETERS*) override {
    SdlScreenDevice* d = AsDevice(device);
    if (d->deviceReset) {
      for (SdlTexture* t : d->textures) {
        if (t->texture) SDL_DestroyTexture(t->texture);
        t->texture = MakeSdlTexture(d->renderer, t->format, SDL_TEXTUREACCESS_STREAMING,
                                    t->level0.width, t->level0.height);
        t->dirty = true;
        if (!t->texture) return D3DERR_OUTOFVIDEOMEMORY;
      }
    }
    if (d->deviceReset || d->targetsReset) {
      SDL_DestroyTexture(d->target);
      if (!MakeTarget(d)) return D3DERR_NOTAVAILABLE;
    }
    d->deviceReset = d->targetsReset = false;
    DefaultStages(&d->stages);
    d->texture = nullptr;
    return D3D_OK;
  }
  HRESULT Present(Direct3DDevice* device, const WindowRect* source,
                  const WindowRect* destination) override {
    SdlScreenDevice* d = AsDevice(device);
    const SdlSurface& b = d->backBuffer;
    SDL_Rect from{0, 0, b.width, b.height}, to = from;
    if (source)
      from = SDL_Rect{source->left, source->top, source->right - source->left,
                      source->bottom - source->top};
    if (destination)
      to = SDL_Rect{destination->left, destination->top, destination->right - destination->left,
                    destination->bottom - destination->top};
    SDL_SetRenderTarget(d->renderer, nullptr);
    int copied = SDL_RenderCopy(d->renderer, d->target, &from, &to);
    SDL_RenderPresent(d->renderer);
    SDL_SetRenderTarget(d->renderer, d->target);
    return copied == 0 ? D3D_OK : D3DERR_DEVICELOST;
  }
  HRESULT GetBackBuffer(Direct3DDevice* device, uint32_t swapChain, uint32_t index,
                        D3DBACKBUFFER_TYPE, Direct3DSurface** surface) override {
    if (swapChain != 0 || index != 0) return D3DERR_INVALIDCALL;
    SdlScreenDevice* d = AsDevice(device);
    ++d->references;
    *surface = reinterpret_cast<Direct3DSurface*>(&d->backBuffer);
    return D3D_OK;
  }
  HRESULT BeginScene(Direct3DDevice*) override { return D3D_OK; }
  HRESULT EndScene(Direct3DDevice*) override { return D3D_OK; }
  HRESULT Clear(Direct3DDevice* device, uint32_t count, const D3DRECT* rects, uint32_t flags,
                D3DCOLOR colour, float, uint32_t) override {
    if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
    SDL_Renderer* r = AsDevice(device)->renderer;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, Channel(colour, 16), Channel(colour, 8), Channel(colour, 0),
                           Channel(colour, 24));
    if (count == 0 || !rects) return SDL_RenderClear(r) == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    for (uint32_t i = 0; i < count; ++i) {
      SDL_Rect area{rects[i].x1, rects[i].y1, rects[i].x2 - rects[i].x1, rects[i].y2 - rects[i].y1};
      SDL_RenderFillRect(r, &area);
    }
    return D3D_OK;
  }
  HRESULT SetRenderState(Direct3DDevice* device, D3DRENDERSTATETYPE type, uint32_t value) override {
    SdlStages& s = AsDevice(device)->stages;
    if (type == D3DRS_ALPHABLENDENABLE) s.alphaBlend = value;
    if (type == D3DRS_SRCBLEND) s.sourceBlend = value;
    if (type == D3DRS_DESTBLEND) s.destinationBlend = value;
    return D3D_OK;
  }
  HRESULT SetFVF(Direct3DDevice*, uint32_t) override { return D3D_OK; }
  HRESULT SetTextureStageState(Direct3DDevice* device, uint32_t stage,
                               D3DTEXTURESTAGESTATETYPE type, uint32_t value) override {
    if (stage != 0) return D3D_OK;
    SdlStages& s = AsDevice(device)->stages;
    if (type == D3DTSS_COLOROP) s.colourOp = value;
    if (type == D3DTSS_COLORARG1) s.colourArg1 = value;
    if (type == D3DTSS_COLORARG2) s.colourArg2 = value;
    if (type == D3DTSS_ALPHAOP) s.alphaOp = value;
    if (type == D3DTSS_ALPHAARG1) s.alphaArg1 = value;
    if (type == D3DTSS_ALPHAARG2) s.alphaArg2 = value;
    return D3D_OK;
  }
  // Every texture samples its nearest texel.
  HRESULT SetSamplerState(Direct3DDevice*, uint32_t, D3DSAMPLERSTATETYPE, uint32_t) override {
    return D3D_OK;
  }
  HRESULT SetSoftwareVertexProcessing(Direct3DDevice*, int32_t) override { return D3D_OK; }
  HRESULT CreateTexture(Direct3DDevice* device, uint32_t width, uint32_t height, uint32_t levels,
                        uint32_t, D3DFORMAT format, D3DPOOL, Direct3DTexture** texture) override {
    SdlScreenDevice* d = AsDevice(device);
    Uint32 sdlFormat;
    if (levels != 1 || !SdlFormatOf(format, &sdlFormat) || width == 0 || height == 0 ||
        width > 0x7FFFFFFFu / 4 || height > 0x7FFFFFFFu / width / 4) {
      return D3DERR_INVALIDCALL;
    }
    SDL_Texture* made = MakeSdlTexture(d->renderer, sdlFormat, SDL_TEXTUREACCESS_STREAMING,
                                       static_cast<int>(width), static_cast<int>(height));
    if (!made) return D3DERR_OUTOFVIDEOMEMORY;
    auto* t = new (std::nothrow) SdlTexture{};
    if (!t ||
        !ShapeSurface(&t->level0, static_cast<int32_t>(width), static_cast<int32_t>(height))) {
      delete t;
      SDL_DestroyTexture(made);
      return E_OUTOFMEMORY;
    }
    t->references = 1;
    t->device = d;
    t->texture = made;
    t->format = sdlFormat;
    t->level0.texture = t;
    t->dirty = true;
    ++d->references;
    d->textures.push_back(t);
    *texture = reinterpret_cast<Direct3DTexture*>(t);
    return D3D_OK;
  }
  HRESULT CreateOffscreenPlainSurface(Direct3DDevice*, uint32_t width, uint32_t height,
                                      D3DFORMAT format, D3DPOOL,
                                      Direct3DSurface** surface) override {
    Uint32 sdlFormat;
    if (!SdlFormatOf(format, &sdlFormat) || width == 0 || height == 0 || width > 0x7FFFFFFFu / 4 ||
        height > 0x7FFFFFFFu / width / 4) {
      return D3DERR_INVALIDCALL;
    }
    auto* s = new (std::nothrow) SdlSurface{};
    if (!s || !ShapeSurface(s, static_cast<int32_t>(width), static_cast<int32_t>(height))) {
      delete s;
      return E_OUTOFMEMORY;
    }
    s->references = 1;
    *surface = reinterpret_cast<Direct3DSurface*>(s);
    return D3D_OK;
  }
  HRESULT SetTexture(Direct3DDevice* device, uint32_t stage, Direct3DTexture* texture) override {
    if (stage == 0) AsDevice(device)->texture = AsTexture(texture);
    return D3D_OK;
  }
  HRESULT DrawPrimitiveUP(Direct3DDevice* device, D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                          const void* vertices, uint32_t stride) override {
    SdlScreenDevice* d = AsDevice(device);
    SdlTexture* t = d->texture;
    if (type != D3DPT_TRIANGLESTRIP || primitiveCount != 2 || stride != 28 || !t || !t->texture) {
      return D3DERR_INVALIDCALL;
    }
    QuadVertex v[4];
    std::memcpy(v, vertices, sizeof v);
    if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[2].x || v[1].x != v[3].x) {
      return D3DERR_INVALIDCALL;
    }
    if (t->dirty) {
      SDL_UpdateTexture(t->texture, nullptr, t->level0.pixels.data(), t->level0.pitch);
      t->dirty = false;
    }
    const SdlStages& s = d->stages;
    const uint32_t diffuse = v[0].diffuse;
    bool modulateColour = s.colourOp == D3DTOP_MODULATE;
    bool modulateAlpha = s.alphaOp == D3DTOP_MODULATE;
    SDL_SetTextureColorMod(t->texture, modulateColour ? Channel(diffuse, 16) : 255,
                           modulateColour ? Channel(diffuse, 8) : 255,
                           modulateColour ? Channel(diffuse, 0) : 255);
    SDL_SetTextureAlphaMod(t->texture, modulateAlpha ? Channel(diffuse, 24) : 255);
    SDL_SetTextureBlendMode(t->texture, s.alphaBlend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    const float w = static_cast<float>(t->level0.width), h = static_cast<float>(t->level0.height);
    SDL_Rect from{static_cast<int>(v[0].u * w), static_cast<int>(v[0].v * h),
                  static_cast<int>((v[1].u - v[0].u) * w), static_cast<int>((v[2].v - v[0].v) * h)};
    // Direct3D 9 puts pixel centres on whole coordinates, SDL half a pixel further.
    SDL_FRect to{v[0].x + 0.5f, v[0].y + 0.5f, v[1].x - v[0].x, v[2].y - v[0].y};
    return SDL_RenderCopyF(d->renderer, t->texture, &from, &to) == 0 ? D3D_OK : D3DERR_INVALIDCALL;
  }
  void ReleaseDevice(Direct3DDevice* device) override { ReleaseDeviceReference(AsDevice(device)); }

  HRESULT GetSurfaceLevel(Direct3DTexture* texture, uint32_t level,
                          Direct3DSurface** surface) override {
    if (level != 0) return D3DERR_INVALIDCALL;
    SdlTexture* t = AsTexture(texture);
    ++t->references;
    *surface = reinterpret_cast<Direct3DSurface*>(&t->level0);
    return D3D_OK;
  }
  void ReleaseTexture(Direct3DTexture* texture) override {
    ReleaseTextureReference(AsTexture(texture));
  }

  // The back buffer is read from the render target; what is written to it goes back.
  HRESULT LockRect(Direct3DSurface* surface, D3DLOCKED_RECT* locked, uint32_t flags) override {
    SdlSurface* s = AsSurface(surface);
    if (s->locked || s->contextOut) return D3DERR_INVALIDCALL;
    if (s->device && SDL_RenderReadPixels(s->device->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                          s->pixels.data(), s->pitch) != 0) {
      return D3DERR_INVALIDCALL;
    }
    s->locked = true;
    s->lockedReadOnly = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = s->pitch;
    locked->pBits = s->pixels.data();
    return D3D_OK;
  }
  HRESULT UnlockRect(Direct3DSurface* surface) override {
    SdlSurface* s = AsSurface(surface);
    if (!s->locked) return D3DERR_INVALIDCALL;
    s->locked = false;
    if (s->lockedReadOnly) return D3D_OK;
    if (s->texture) s->texture->dirty = true;
    if (s->device) SDL_UpdateTexture(s->device->target, nullptr, s->pixels.data(), s->pitch);
    return D3D_OK;
  }
  HRESULT GetDC(Direct3DSurface* surface, DeviceContextHandle* context) override {
    SdlSurface* s = AsSurface(surface);
    if (s->locked || s->contextOut || s->device) return D3DERR_INVALIDCALL;
    s->contextOut = true;
    *context = s;
    return D3D_OK;
  }
  HRESULT ReleaseDC(Direct3DSurface* surface, DeviceContextHandle context) override {
    SdlSurface* s = AsSurface(surface);
    if (!s->contextOut || context != s) return D3DERR_INVALIDCALL;
    s->contextOut = false;
    if (s->texture) s->texture->dirty = true;
    return D3D_OK;
  }
  void ReleaseSurface(Direct3DSurface* surface) override {
    SdlSurface* s = AsSurface(surface);
    if (s->texture) {
      ReleaseTextureReference(s->texture);
    } else if (s->device) {
      ReleaseDeviceReference(s->device);
    } else if (--s->references == 0) {
      delete s;
    }
  }
  // As GDI on a 32-bit surface: blue, green, red, and 0 in the fourth byte.
  bool FillSolidRectangle(DeviceContextHandle context, const WindowRect& rect,
                          uint32_t colour) override {
    uint32_t value = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    FillWords(static_cast<SdlSurface*>(context), value, rect.left, rect.top, rect.right,
              rect.bottom);
    return true;
  }
};

SdlGraphicsDeviceBinding binding;
}  // namespace

GraphicsDevice* SdlGraphicsDevice() {
  return &binding;
}
