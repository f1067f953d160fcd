/*
 * Implements the recording graphics device. Every device method appends one text line to calls.
 * Most then take their return value from that method's queue in results through Answer, so a test
 * can script failures with Queue and read back what the code under test asked for. Handles are
 * addresses of the fake's own objects: a file-scope byte for the Direct3D object and the device,
 * and FakeSurface or FakeTexture elements for surfaces and textures, which AsSurface and AsTexture
 * cast back. Creations add to liveObjects and releases subtract from it, so a balanced run ends at
 * its starting count.
 */
#include "fakes/fake_graphics_device.h"

#include <cstdio>
#include <cstring>

namespace {
// Only the address of these bytes matters: it becomes the opaque Direct3D object or device handle
// and is never read through.
char direct3dObject;
char deviceObject;

// Zero-pads to at least digits upper-case hex digits: Hex(0x40, 2) gives "0x40" and Hex(5, 3)
// gives "0x005". Longer values are not cut.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string Number(int64_t value) {
  return std::to_string(value);
}

// These casts are valid only for handles this fake handed out, because those handles are the
// addresses of its own FakeSurface and FakeTexture objects.
FakeSurface* AsSurface(Direct3DSurface* surface) {
  return reinterpret_cast<FakeSurface*>(surface);
}
FakeTexture* AsTexture(Direct3DTexture* texture) {
  return reinterpret_cast<FakeTexture*>(texture);
}
}  // namespace

// Swapping leaves calls empty, so a later TakeCalls returns only the calls made after this one.
std::vector<std::string> FakeGraphicsDevice::TakeCalls() {
  std::vector<std::string> taken;
  taken.swap(calls);
  return taken;
}

// rfind at position 0 only matches at the start. Prefix "Set" picks SetFVF and SetTexture lines
// but not "Reset".
std::vector<std::string> FakeGraphicsDevice::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

// Searches plain surfaces first, then each texture's level0, so a texture surface is found by a
// name like "tex1.0". Returns null when no name matches.
FakeSurface* FakeGraphicsDevice::SurfaceNamed(const std::string& name) {
  for (FakeSurface& surface : surfaces) {
    if (surface.name == name) return &surface;
  }
  for (FakeTexture& texture : textures) {
    if (texture.level0.name == name) return &texture.level0;
  }
  return nullptr;
}

// Takes one scripted result per call, and with no queue or an emptied one the call succeeds. After
// Queue("Present", E), the first Present returns E and the second returns D3D_OK.
HRESULT FakeGraphicsDevice::Answer(const std::string& call) {
  auto found = results.find(call);
  if (found == results.end() || found->second.empty()) return D3D_OK;
  HRESULT result = found->second.front();
  found->second.pop_front();
  return result;
}

// Surfaces live in a deque, so the returned pointer stays valid as more surfaces are added.
FakeSurface* FakeGraphicsDevice::MakeSurface(const std::string& name, int32_t width,
                                             int32_t height) {
  surfaces.push_back(FakeSurface{});
  FakeSurface& surface = surfaces.back();
  surface.name = name;
  surface.width = width;
  surface.height = height;
  surface.pitch = width * 4 + 8;  // padded, so that a copy must follow the pitch
  // 0xAA marks bytes nothing has written. A 640×480 surface gets pitch 2568 and 2568 × 480 bytes,
  // and the last 8 bytes of each row stay 0xAA unless a copy ignores the pitch.
  surface.pixels.assign(static_cast<size_t>(surface.pitch) * height, 0xAA);
  return &surface;
}

// The result comes from the libraryLoads and entryFound switches, not from Answer.
bool FakeGraphicsDevice::LoadDeviceLibrary(const char* libraryName) {
  Record(std::string("LoadDeviceLibrary(") + libraryName + ")");
  return libraryLoads;
}

bool FakeGraphicsDevice::FindCreateFunction(const char* entryName) {
  Record(std::string("FindCreateFunction(") + entryName + ")");
  return entryFound;
}

// With objectCreated false it returns null and counts no live object.
Direct3DObject* FakeGraphicsDevice::Direct3DCreate9(uint32_t sdkVersion) {
  Record("Direct3DCreate9(" + Number(sdkVersion) + ")");
  if (!objectCreated) return nullptr;
  ++liveObjects;
  return reinterpret_cast<Direct3DObject*>(&direct3dObject);
}

uint32_t FakeGraphicsDevice::GetAdapterModeCount(Direct3DObject*, uint32_t adapter,
                                                 D3DFORMAT format) {
  Record("GetAdapterModeCount(" + Number(adapter) + "," + Number(format) + ")");
  // Formats missing from modeCounts report 0 modes.
  auto found = modeCounts.find(format);
  return found == modeCounts.end() ? 0 : found->second;
}

HRESULT FakeGraphicsDevice::GetAdapterDisplayMode(Direct3DObject*, uint32_t adapter,
                                                  D3DDISPLAYMODE* mode) {
  Record("GetAdapterDisplayMode(" + Number(adapter) + ")");
  HRESULT result = Answer("GetAdapterDisplayMode");
  // The mode is written only on success, so a queued failure leaves the caller's struct untouched.
  if (result == D3D_OK) *mode = displayMode;
  return result;
}

HRESULT FakeGraphicsDevice::GetDeviceCaps(Direct3DObject*, uint32_t adapter, D3DDEVTYPE type,
                                          uint32_t* caps) {
  Record("GetDeviceCaps(" + Number(adapter) + "," + Number(type) + ")");
  HRESULT result = Answer("GetDeviceCaps");
  if (result == D3D_OK) *caps = devCaps;
  return result;
}

HRESULT FakeGraphicsDevice::CreateDevice(Direct3DObject*, uint32_t adapter, D3DDEVTYPE type,
                                         WindowHandle focus, uint32_t behaviourFlags,
                                         D3DPRESENT_PARAMETERS* parameters,
                                         Direct3DDevice** device) {
  // behaviourFlags appear as at least two hex digits.
  Record("CreateDevice(" + Number(adapter) + "," + Number(type) + "," + Hex(behaviourFlags, 2) +
         ")");
  // Focus window and parameters are stored before Answer, so a test can inspect what a failing
  // create asked for.
  focusWindow = focus;
  createParameters = *parameters;
  HRESULT result = Answer("CreateDevice");
  if (result != D3D_OK) return result;
  // The back buffer is made once, sized by the first successful create. Later creates and Resets
  // reuse it at that size.
  if (!SurfaceNamed("backbuffer")) {
    MakeSurface("backbuffer", static_cast<int32_t>(parameters->BackBufferWidth),
                static_cast<int32_t>(parameters->BackBufferHeight));
  }
  ++liveObjects;
  *device = reinterpret_cast<Direct3DDevice*>(&deviceObject);
  return D3D_OK;
}

void FakeGraphicsDevice::ReleaseDirect3D(Direct3DObject*) {
  Record("ReleaseDirect3D");
  --liveObjects;
}

HRESULT FakeGraphicsDevice::TestCooperativeLevel(Direct3DDevice*) {
  Record("TestCooperativeLevel");
  return Answer("TestCooperativeLevel");
}

HRESULT FakeGraphicsDevice::Reset(Direct3DDevice*, D3DPRESENT_PARAMETERS* parameters) {
  Record("Reset");
  // Reset only records and stores its parameters and resizes no surface.
  resetParameters = *parameters;
  return Answer("Reset");
}

HRESULT FakeGraphicsDevice::Present(Direct3DDevice*, const WindowRect* source,
                                    const WindowRect* destination) {
  Record("Present");
  // A null rectangle is stored as an all-zero WindowRect.
  presentSource = source ? *source : WindowRect{};
  presentDestination = destination ? *destination : WindowRect{};
  return Answer("Present");
}

HRESULT FakeGraphicsDevice::GetBackBuffer(Direct3DDevice*, uint32_t swapChain, uint32_t index,
                                          D3DBACKBUFFER_TYPE type, Direct3DSurface** surface) {
  Record("GetBackBuffer(" + Number(swapChain) + "," + Number(index) + "," + Number(type) + ")");
  HRESULT result = Answer("GetBackBuffer");
  if (result != D3D_OK) return result;
  // Returns the surface named "backbuffer", which exists once a CreateDevice has succeeded. Each
  // success counts one live reference for ReleaseSurface to drop.
  ++liveObjects;
  *surface = reinterpret_cast<Direct3DSurface*>(SurfaceNamed("backbuffer"));
  return D3D_OK;
}

HRESULT FakeGraphicsDevice::BeginScene(Direct3DDevice*) {
  Record("BeginScene");
  return Answer("BeginScene");
}

HRESULT FakeGraphicsDevice::EndScene(Direct3DDevice*) {
  Record("EndScene");
  return Answer("EndScene");
}

HRESULT FakeGraphicsDevice::Clear(Direct3DDevice*, uint32_t count, const D3DRECT* rects,
                                  uint32_t flags, D3DCOLOR colour, float z, uint32_t stencil) {
  // Only whether rects was given is recorded, not its contents. z is truncated toward zero, so
  // 1.0f shows as 1.
  Record("Clear(" + Number(count) + "," + (rects ? "rects" : "null") + "," + Number(flags) + "," +
         Hex(colour, 8) + "," + Number(static_cast<int64_t>(z)) + "," + Number(stencil) + ")");
  return Answer("Clear");
}

HRESULT FakeGraphicsDevice::SetRenderState(Direct3DDevice*, D3DRENDERSTATETYPE state,
                                           uint32_t value) {
  Record("SetRenderState(" + Number(state) + "," + Number(value) + ")");
  return Answer("SetRenderState");
}

HRESULT FakeGraphicsDevice::SetFVF(Direct3DDevice*, uint32_t vertexFormat) {
  Record("SetFVF(" + Hex(vertexFormat, 3) + ")");
  return Answer("SetFVF");
}

HRESULT FakeGraphicsDevice::SetTextureStageState(Direct3DDevice*, uint32_t stage,
                                                 D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
  Record("SetTextureStageState(" + Number(stage) + "," + Number(type) + "," + Number(value) + ")");
  return Answer("SetTextureStageState");
}

HRESULT FakeGraphicsDevice::SetSamplerState(Direct3DDevice*, uint32_t sampler,
                                            D3DSAMPLERSTATETYPE type, uint32_t value) {
  Record("SetSamplerState(" + Number(sampler) + "," + Number(type) + "," + Number(value) + ")");
  return Answer("SetSamplerState");
}

HRESULT FakeGraphicsDevice::SetSoftwareVertexProcessing(Direct3DDevice*, int32_t software) {
  Record("SetSoftwareVertexProcessing(" + Number(software) + ")");
  return Answer("SetSoftwareVertexProcessing");
}

HRESULT FakeGraphicsDevice::CreateTexture(Direct3DDevice*, uint32_t width, uint32_t height,
                                          uint32_t levels, uint32_t usage, D3DFORMAT format,
                                          D3DPOOL pool, Direct3DTexture** texture) {
  Record("CreateTexture(" + Number(width) + "," + Number(height) + "," + Number(levels) + "," +
         Number(usage) + "," + Number(format) + "," + Number(pool) + ")");
  HRESULT result = Answer("CreateTexture");
  if (result != D3D_OK) return result;
  // Textures are named tex1, tex2, ... by a running count. Each gets one level0 surface laid out
  // like MakeSurface's, whatever levels asks for.
  textures.push_back(FakeTexture{});
  FakeTexture& made = textures.back();
  made.name = "tex" + Number(++textureCount);
  made.level0.name = made.name + ".0";
  made.level0.width = static_cast<int32_t>(width);
  made.level0.height = static_cast<int32_t>(height);
  made.level0.pitch = static_cast<int32_t>(width) * 4 + 8;
  made.level0.pixels.assign(static_cast<size_t>(made.level0.pitch) * height, 0xAA);
  ++liveObjects;
  *texture = reinterpret_cast<Direct3DTexture*>(&made);
  return D3D_OK;
}

HRESULT FakeGraphicsDevice::CreateOffscreenPlainSurface(Direct3DDevice*, uint32_t width,
                                                        uint32_t height, D3DFORMAT format,
                                                        D3DPOOL pool, Direct3DSurface** surface) {
  Record("CreateOffscreenPlainSurface(" + Number(width) + "," + Number(height) + "," +
         Number(format) + "," + Number(pool) + ")");
  HRESULT result = Answer("CreateOffscreenPlainSurface");
  if (result != D3D_OK) return result;
  ++liveObjects;
  *surface = reinterpret_cast<Direct3DSurface*>(MakeSurface(
      "off" + Number(++offscreenCount), static_cast<int32_t>(width), static_cast<int32_t>(height)));
  return D3D_OK;
}

HRESULT FakeGraphicsDevice::SetTexture(Direct3DDevice*, uint32_t stage, Direct3DTexture* texture) {
  // A null texture is recorded as "null", others by their tex name.
  Record("SetTexture(" + Number(stage) + "," + (texture ? AsTexture(texture)->name : "null") + ")");
  return Answer("SetTexture");
}

HRESULT FakeGraphicsDevice::DrawPrimitiveUP(Direct3DDevice*, D3DPRIMITIVETYPE type,
                                            uint32_t primitiveCount, const void* data,
                                            uint32_t stride) {
  Record("DrawPrimitiveUP(" + Number(type) + "," + Number(primitiveCount) + "," + Number(stride) +
         ")");
  // Copies primitiveCount + 2 vertices, so 2 primitives copy 4 FakeVertex records. Each vertex is
  // sizeof(FakeVertex) bytes; stride is only recorded.
  vertices.assign(primitiveCount + 2, FakeVertex{});
  std::memcpy(vertices.data(), data, sizeof(FakeVertex) * vertices.size());
  return Answer("DrawPrimitiveUP");
}

void FakeGraphicsDevice::ReleaseDevice(Direct3DDevice*) {
  Record("ReleaseDevice");
  --liveObjects;
}

HRESULT FakeGraphicsDevice::GetSurfaceLevel(Direct3DTexture* texture, uint32_t level,
                                            Direct3DSurface** surface) {
  Record("GetSurfaceLevel(" + AsTexture(texture)->name + "," + Number(level) + ")");
  HRESULT result = Answer("GetSurfaceLevel");
  if (result != D3D_OK) return result;
  ++liveObjects;
  *surface = reinterpret_cast<Direct3DSurface*>(&AsTexture(texture)->level0);
  return D3D_OK;
}

void FakeGraphicsDevice::ReleaseTexture(Direct3DTexture* texture) {
  Record("ReleaseTexture(" + AsTexture(texture)->name + ")");
  --liveObjects;
}

HRESULT FakeGraphicsDevice::LockRect(Direct3DSurface* surface, D3DLOCKED_RECT* locked,
                                     uint32_t flags) {
  FakeSurface* s = AsSurface(surface);
  Record("LockRect(" + s->name + "," + Number(flags) + ")");
  HRESULT result = Answer("LockRect");
  if (result != D3D_OK) return result;
  // Hands out the surface's own buffer and pitch, so writes through pBits land in pixels. locked
  // is set only on success.
  s->locked = true;
  locked->Pitch = s->pitch;
  locked->pBits = s->pixels.data();
  return D3D_OK;
}

HRESULT FakeGraphicsDevice::UnlockRect(Direct3DSurface* surface) {
  FakeSurface* s = AsSurface(surface);
  Record("UnlockRect(" + s->name + ")");
  HRESULT result = Answer("UnlockRect");
  // On a scripted failure the surface stays marked locked.
  if (result == D3D_OK) s->locked = false;
  return result;
}

HRESULT FakeGraphicsDevice::GetDC(Direct3DSurface* surface, DeviceContextHandle* context) {
  Record("GetDC(" + AsSurface(surface)->name + ")");
  HRESULT result = Answer("GetDC");
  // The device context handle is the surface pointer itself, which FillSolidRectangle casts back
  // to a FakeSurface.
  if (result == D3D_OK) *context = surface;
  return result;
}

HRESULT FakeGraphicsDevice::ReleaseDC(Direct3DSurface* surface, DeviceContextHandle) {
  Record("ReleaseDC(" + AsSurface(surface)->name + ")");
  return Answer("ReleaseDC");
}

void FakeGraphicsDevice::ReleaseSurface(Direct3DSurface* surface) {
  Record("ReleaseSurface(" + AsSurface(surface)->name + ")");
  --liveObjects;
}

// Writes as GDI does on a 32-bit surface: blue, green, red, and 0 in the fourth byte.
bool FakeGraphicsDevice::FillSolidRectangle(DeviceContextHandle context, const WindowRect& rect,
                                            uint32_t colour) {
  Record("FillSolidRectangle(" + Number(rect.left) + "," + Number(rect.top) + "," +
         Number(rect.right) + "," + Number(rect.bottom) + "," + Hex(colour, 6) + ")");
  // When fillBrushMade is false the call is still recorded, but it fails without writing.
  if (!fillBrushMade) return false;
  auto* s = static_cast<FakeSurface*>(context);
  // Writing stops at the surface's width and height, so a rectangle reaching past them fills only
  // the part inside.
  for (int32_t y = rect.top; y < rect.bottom && y < s->height; ++y) {
    for (int32_t x = rect.left; x < rect.right && x < s->width; ++x) {
      uint8_t* pixel = &s->pixels[static_cast<size_t>(y) * s->pitch + x * 4];
      // The colour has red in its low byte. 0x0000FF writes bytes 00 00 FF 00 into a pixel,
      // putting red FF in the third byte.
      pixel[0] = (colour >> 16) & 0xFF;
      pixel[1] = (colour >> 8) & 0xFF;
      pixel[2] = colour & 0xFF;
      pixel[3] = 0;
    }
  }
  return true;
}
