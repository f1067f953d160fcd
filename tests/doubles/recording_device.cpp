/*
 * Wraps another GraphicsDevice and passes each call on to it. Each call is first written to the
 * call log, so a refused call still shows. Then the queued failures are asked whether to answer in
 * the inner device's place. Successful creations and gets raise liveObjects and name the object
 * they hand out, and releases lower it. Lines show those names through NameOf. When rowPadding is
 * above 0, LockRect hands out a padded copy in place of the inner pointer. UnlockRect copies it
 * back and checks the padding, so the two must come in pairs for each surface.
 */
#include "doubles/recording_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {
// Zero-pads to at least `digits` upper-case hex digits, so Hex(0x1C, 3) gives "0x01C". A wider
// value prints all its digits, and 16 bytes hold "0x", eight digits and the terminator.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Takes int64_t, so every uint32_t argument prints as its unsigned value: 0xFFFFFFFF prints as
// 4294967295, not -1.
std::string Number(int64_t value) {
  return std::to_string(value);
}

// Fills the bytes past each row of a padded copy. UnpadLock counts any other byte there as a write
// past the row, so a write of this same value goes unseen.
constexpr uint8_t kPadding = 0xAA;
}  // namespace

RecordingDevice::RecordingDevice(GraphicsDevice* inner) : inner(inner) {}

// A queued success is still taken from the queue, and its slot used up, but answers false so the
// call passes on. Every call of the name, passed on or not, counts down the front failure's
// `after`.
bool RecordingDevice::Refused(const char* call, HRESULT* result) {
  return TakeFailure(call, result) && *result < 0;
}

// Counts one live object for each successful create or get. Refused calls return before reaching
// here, so they never count.
HRESULT RecordingDevice::Taken(HRESULT result) {
  if (result >= 0) ++liveObjects;
  return result;
}

// "unknown" covers objects this device never named, such as those made before it stood in front of
// the inner device.
std::string RecordingDevice::NameOf(const void* object) const {
  if (!object) return "null";
  auto found = names.find(object);
  return found == names.end() ? "unknown" : found->second.name;
}

void RecordingDevice::Name(const void* object, std::string name, int32_t width, int32_t height,
                           bool texture) {
  // A name stands for one object: a released one's entry may still hold it.
  for (auto k = names.begin(); k != names.end();) {
    // Drops any other entry with this name, so SurfaceNamed finds only the newest. A second
    // GetBackBuffer, for example, moves "backbuffer" to the pointer it returned.
    k = k->second.name == name ? names.erase(k) : std::next(k);
  }
  // Overwrites an entry already under this pointer, for when the inner device hands out a released
  // object's address again.
  names[object] = Named{std::move(name), width, height, texture};
}

// Linear scan that skips textures. Name keeps names unique, so at most one entry can match.
Direct3DSurface* RecordingDevice::SurfaceNamed(const std::string& name) const {
  for (const auto& [object, named] : names) {
    if (named.name == name && !named.texture) {
      return static_cast<Direct3DSurface*>(const_cast<void*>(object));
    }
  }
  return nullptr;
}

// The queued HRESULT only decides by its sign. A negative one answers false, and the library is
// never asked for.
bool RecordingDevice::LoadDeviceLibrary(const char* libraryName) {
  Record(std::string("LoadDeviceLibrary(") + libraryName + ")");
  HRESULT result;
  if (Refused("LoadDeviceLibrary", &result)) return false;
  return inner->LoadDeviceLibrary(libraryName);
}

bool RecordingDevice::FindCreateFunction(const char* entryName) {
  Record(std::string("FindCreateFunction(") + entryName + ")");
  HRESULT result;
  if (Refused("FindCreateFunction", &result)) return false;
  return inner->FindCreateFunction(entryName);
}

// Counted by a non-null answer rather than through Taken, because this call answers a pointer, not
// an HRESULT.
Direct3DObject* RecordingDevice::Direct3DCreate9(uint32_t sdkVersion) {
  Record("Direct3DCreate9(" + Number(sdkVersion) + ")");
  HRESULT result;
  if (Refused("Direct3DCreate9", &result)) return nullptr;
  Direct3DObject* made = inner->Direct3DCreate9(sdkVersion);
  if (made) ++liveObjects;
  return made;
}

uint32_t RecordingDevice::GetAdapterModeCount(Direct3DObject* direct3d, uint32_t adapter,
                                              D3DFORMAT format) {
  Record("GetAdapterModeCount(" + Number(adapter) + "," + Number(format) + ")");
  HRESULT result;
  // A refused count answers 0, so callers see no modes rather than an error.
  if (Refused("GetAdapterModeCount", &result)) return 0;
  return inner->GetAdapterModeCount(direct3d, adapter, format);
}

HRESULT RecordingDevice::GetAdapterDisplayMode(Direct3DObject* direct3d, uint32_t adapter,
                                               D3DDISPLAYMODE* mode) {
  Record("GetAdapterDisplayMode(" + Number(adapter) + ")");
  HRESULT result;
  if (Refused("GetAdapterDisplayMode", &result)) return result;
  return inner->GetAdapterDisplayMode(direct3d, adapter, mode);
}

HRESULT RecordingDevice::GetDeviceCaps(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                                       uint32_t* devCaps) {
  Record("GetDeviceCaps(" + Number(adapter) + "," + Number(type) + ")");
  HRESULT result;
  if (Refused("GetDeviceCaps", &result)) return result;
  return inner->GetDeviceCaps(direct3d, adapter, type, devCaps);
}

HRESULT RecordingDevice::CreateDevice(Direct3DObject* direct3d, uint32_t adapter, D3DDEVTYPE type,
                                      WindowHandle focus, uint32_t behaviourFlags,
                                      D3DPRESENT_PARAMETERS* parameters, Direct3DDevice** device) {
  // The behaviour flags print as at least two hex digits, e.g. 0x20 as "0x20".
  Record("CreateDevice(" + Number(adapter) + "," + Number(type) + "," + Hex(behaviourFlags, 2) +
         ")");
  // Both are stored before a possible refusal, so a test sees what a refused CreateDevice carried.
  // `parameters` is dereferenced, so it must not be null. The stored back buffer size later sizes
  // the "backbuffer" name.
  focusWindow = focus;
  createParameters = *parameters;
  HRESULT result;
  if (Refused("CreateDevice", &result)) return result;
  return Taken(
      inner->CreateDevice(direct3d, adapter, type, focus, behaviourFlags, parameters, device));
}

void RecordingDevice::ReleaseDirect3D(Direct3DObject* direct3d) {
  Record("ReleaseDirect3D");
  // Always lowers the count and is never refused. Releasing an object this device did not count
  // can therefore take liveObjects below 0.
  --liveObjects;
  inner->ReleaseDirect3D(direct3d);
}

HRESULT RecordingDevice::TestCooperativeLevel(Direct3DDevice* device) {
  Record("TestCooperativeLevel");
  HRESULT result;
  if (Refused("TestCooperativeLevel", &result)) return result;
  return inner->TestCooperativeLevel(device);
}

HRESULT RecordingDevice::Reset(Direct3DDevice* device, D3DPRESENT_PARAMETERS* parameters) {
  Record("Reset");
  // Kept apart from createParameters, which Reset leaves alone. Back buffer sizes after a Reset
  // still come from CreateDevice.
  resetParameters = *parameters;
  HRESULT result;
  if (Refused("Reset", &result)) return result;
  return inner->Reset(device, parameters);
}

HRESULT RecordingDevice::Present(Direct3DDevice* device, const WindowRect* source,
                                 const WindowRect* destination) {
  Record("Present");
  // A null rectangle is stored as an all-zero one, so a test cannot tell null from an empty
  // rectangle.
  presentSource = source ? *source : WindowRect{};
  presentDestination = destination ? *destination : WindowRect{};
  HRESULT result;
  if (Refused("Present", &result)) return result;
  return inner->Present(device, source, destination);
}

HRESULT RecordingDevice::GetBackBuffer(Direct3DDevice* device, uint32_t swapChain, uint32_t index,
                                       D3DBACKBUFFER_TYPE type, Direct3DSurface** surface) {
  Record("GetBackBuffer(" + Number(swapChain) + "," + Number(index) + "," + Number(type) + ")");
  HRESULT result;
  if (Refused("GetBackBuffer", &result)) return result;
  // Each successful get counts one live reference, even for the same back buffer got twice.
  result = Taken(inner->GetBackBuffer(device, swapChain, index, type, surface));
  if (result >= 0) {
    Name(*surface, "backbuffer", static_cast<int32_t>(createParameters.BackBufferWidth),
         static_cast<int32_t>(createParameters.BackBufferHeight));
  }
  return result;
}

HRESULT RecordingDevice::BeginScene(Direct3DDevice* device) {
  Record("BeginScene");
  HRESULT result;
  if (Refused("BeginScene", &result)) return result;
  return inner->BeginScene(device);
}

HRESULT RecordingDevice::EndScene(Direct3DDevice* device) {
  Record("EndScene");
  HRESULT result;
  if (Refused("EndScene", &result)) return result;
  return inner->EndScene(device);
}

HRESULT RecordingDevice::Clear(Direct3DDevice* device, uint32_t count, const D3DRECT* rects,
                               uint32_t flags, D3DCOLOR colour, float z, uint32_t stencil) {
  // z is truncated for the line, so 1.0f shows as "1" and 0.5f as "0". The colour prints as at
  // least eight hex digits.
  Record("Clear(" + Number(count) + "," + (rects ? "rects" : "null") + "," + Number(flags) + "," +
         Hex(colour, 8) + "," + Number(static_cast<int64_t>(z)) + "," + Number(stencil) + ")");
  HRESULT result;
  if (Refused("Clear", &result)) return result;
  return inner->Clear(device, count, rects, flags, colour, z, stencil);
}

HRESULT RecordingDevice::SetRenderState(Direct3DDevice* device, D3DRENDERSTATETYPE state,
                                        uint32_t value) {
  Record("SetRenderState(" + Number(state) + "," + Number(value) + ")");
  HRESULT result;
  if (Refused("SetRenderState", &result)) return result;
  return inner->SetRenderState(device, state, value);
}

HRESULT RecordingDevice::SetFVF(Direct3DDevice* device, uint32_t vertexFormat) {
  // The vertex format prints as at least three hex digits.
  Record("SetFVF(" + Hex(vertexFormat, 3) + ")");
  HRESULT result;
  if (Refused("SetFVF", &result)) return result;
  return inner->SetFVF(device, vertexFormat);
}

HRESULT RecordingDevice::SetTextureStageState(Direct3DDevice* device, uint32_t stage,
                                              D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
  Record("SetTextureStageState(" + Number(stage) + "," + Number(type) + "," + Number(value) + ")");
  HRESULT result;
  if (Refused("SetTextureStageState", &result)) return result;
  return inner->SetTextureStageState(device, stage, type, value);
}

HRESULT RecordingDevice::SetSamplerState(Direct3DDevice* device, uint32_t sampler,
                                         D3DSAMPLERSTATETYPE type, uint32_t value) {
  Record("SetSamplerState(" + Number(sampler) + "," + Number(type) + "," + Number(value) + ")");
  HRESULT result;
  if (Refused("SetSamplerState", &result)) return result;
  return inner->SetSamplerState(device, sampler, type, value);
}

HRESULT RecordingDevice::SetSoftwareVertexProcessing(Direct3DDevice* device, int32_t software) {
  Record("SetSoftwareVertexProcessing(" + Number(software) + ")");
  HRESULT result;
  if (Refused("SetSoftwareVertexProcessing", &result)) return result;
  return inner->SetSoftwareVertexProcessing(device, software);
}

HRESULT RecordingDevice::CreateTexture(Direct3DDevice* device, uint32_t width, uint32_t height,
                                       uint32_t levels, uint32_t usage, D3DFORMAT format,
                                       D3DPOOL pool, Direct3DTexture** texture) {
  Record("CreateTexture(" + Number(width) + "," + Number(height) + "," + Number(levels) + "," +
         Number(usage) + "," + Number(format) + "," + Number(pool) + ")");
  HRESULT result;
  if (Refused("CreateTexture", &result)) return result;
  result = Taken(inner->CreateTexture(device, width, height, levels, usage, format, pool, texture));
  if (result >= 0) {
    // Only successful creations advance the counter, and it is pre-incremented. The first texture
    // made is "tex1", and a refused or failed CreateTexture does not use up a number.
    Name(*texture, "tex" + Number(++texturesMade), static_cast<int32_t>(width),
         static_cast<int32_t>(height), true);
  }
  return result;
}

HRESULT RecordingDevice::CreateOffscreenPlainSurface(Direct3DDevice* device, uint32_t width,
                                                     uint32_t height, D3DFORMAT format,
                                                     D3DPOOL pool, Direct3DSurface** surface) {
  Record("CreateOffscreenPlainSurface(" + Number(width) + "," + Number(height) + "," +
         Number(format) + "," + Number(pool) + ")");
  HRESULT result;
  if (Refused("CreateOffscreenPlainSurface", &result)) return result;
  result = Taken(inner->CreateOffscreenPlainSurface(device, width, height, format, pool, surface));
  if (result >= 0) {
    // Numbered like textures but apart from them: the first is "off1", whatever textures exist.
    Name(*surface, "off" + Number(++surfacesMade), static_cast<int32_t>(width),
         static_cast<int32_t>(height));
  }
  return result;
}

HRESULT RecordingDevice::SetTexture(Direct3DDevice* device, uint32_t stage,
                                    Direct3DTexture* texture) {
  Record("SetTexture(" + Number(stage) + "," + NameOf(texture) + ")");
  HRESULT result;
  if (Refused("SetTexture", &result)) return result;
  return inner->SetTexture(device, stage, texture);
}

HRESULT RecordingDevice::DrawPrimitiveUP(Direct3DDevice* device, D3DPRIMITIVETYPE type,
                                         uint32_t primitiveCount, const void* data,
                                         uint32_t stride) {
  Record("DrawPrimitiveUP(" + Number(type) + "," + Number(primitiveCount) + "," + Number(stride) +
         ")");
  // Takes primitiveCount + 2 vertices, the count a strip or fan of that many triangles uses. Two
  // triangles give 4 vertices, whatever `type` is.
  vertices.assign(primitiveCount + 2, QuadVertex{});
  for (size_t k = 0; k < vertices.size(); ++k) {
    // Copies at most sizeof(QuadVertex) bytes of each stride. When the stride is shorter, the rest
    // of the vertex stays zero from assign. This runs before the refusal check, so a refused draw
    // is still captured.
    std::memcpy(&vertices[k], static_cast<const uint8_t*>(data) + k * stride,
                std::min<size_t>(stride, sizeof(QuadVertex)));
  }
  HRESULT result;
  if (Refused("DrawPrimitiveUP", &result)) return result;
  return inner->DrawPrimitiveUP(device, type, primitiveCount, data, stride);
}

void RecordingDevice::ReleaseDevice(Direct3DDevice* device) {
  Record("ReleaseDevice");
  --liveObjects;
  inner->ReleaseDevice(device);
}

HRESULT RecordingDevice::GetSurfaceLevel(Direct3DTexture* texture, uint32_t level,
                                         Direct3DSurface** surface) {
  const std::string textureName = NameOf(texture);
  Record("GetSurfaceLevel(" + textureName + "," + Number(level) + ")");
  HRESULT result;
  if (Refused("GetSurfaceLevel", &result)) return result;
  result = Taken(inner->GetSurfaceLevel(texture, level, surface));
  if (result >= 0) {
    // Every level takes the texture's recorded width and height, whatever the level. "tex1.2" has
    // the same size as "tex1".
    const Named& named = names[texture];
    Name(*surface, textureName + "." + Number(level), named.width, named.height);
  }
  return result;
}

void RecordingDevice::ReleaseTexture(Direct3DTexture* texture) {
  Record("ReleaseTexture(" + NameOf(texture) + ")");
  --liveObjects;
  inner->ReleaseTexture(texture);
}

// The inner lock's rows copied into longer ones, their ends filled.
void RecordingDevice::PadLock(Direct3DSurface* surface, D3DLOCKED_RECT* locked) {
  auto found = names.find(surface);
  if (found == names.end()) return;  // made before this device stood in front: size unknown
  const Named& named = found->second;
  PaddedLock& padded = paddedLocks[surface];
  padded.bits = static_cast<uint8_t*>(locked->pBits);
  padded.innerPitch = locked->Pitch;
  // Each copied row is the width × 4 bytes plus rowPadding. With width 5 and padding 3, rows are
  // 23 bytes and bytes 20 to 22 of each stay 0xAA.
  padded.pitch = named.width * 4 + rowPadding;
  padded.width = named.width;
  padded.height = named.height;
  padded.copy.assign(static_cast<size_t>(padded.pitch) * padded.height, kPadding);
  // Only width × 4 bytes of each row are taken, stepping by the inner pitch, so padding the inner
  // device has of its own is not carried over.
  for (int32_t y = 0; y < padded.height; ++y) {
    std::memcpy(&padded.copy[static_cast<size_t>(y) * padded.pitch],
                padded.bits + static_cast<intptr_t>(padded.innerPitch) * y,
                static_cast<size_t>(padded.width) * 4);
  }
  // From here the caller writes into the copy, which stays in paddedLocks under this surface until
  // UnlockRect.
  locked->pBits = padded.copy.data();
  locked->Pitch = padded.pitch;
}

void RecordingDevice::UnpadLock(Direct3DSurface* surface) {
  auto found = paddedLocks.find(surface);
  // Locks that were not padded have no entry and pass straight through.
  if (found == paddedLocks.end()) return;
  PaddedLock& padded = found->second;
  for (int32_t y = 0; y < padded.height; ++y) {
    const uint8_t* row = &padded.copy[static_cast<size_t>(y) * padded.pitch];
    std::memcpy(padded.bits + static_cast<intptr_t>(padded.innerPitch) * y, row,
                static_cast<size_t>(padded.width) * 4);
    for (int32_t k = padded.width * 4; k < padded.pitch; ++k) {
      // Only ever sets the flag and never clears it, so one stray write stays visible after later
      // clean unlocks.
      if (row[k] != kPadding) paddingWritten = true;
    }
  }
  // Dropping the entry hands LockedWriteMarks back to the inner device for this surface.
  paddedLocks.erase(found);
}

HRESULT RecordingDevice::LockRect(Direct3DSurface* surface, D3DLOCKED_RECT* locked,
                                  uint32_t flags) {
  Record("LockRect(" + NameOf(surface) + "," + Number(flags) + ")");
  HRESULT result;
  if (Refused("LockRect", &result)) return result;
  result = inner->LockRect(surface, locked, flags);
  // Pads only successful locks. lastLock is taken after padding, so it holds the copy's pointer
  // and the padded pitch.
  if (result >= 0 && rowPadding > 0) PadLock(surface, locked);
  if (result >= 0) lastLock = *locked;
  return result;
}

HRESULT RecordingDevice::UnlockRect(Direct3DSurface* surface) {
  Record("UnlockRect(" + NameOf(surface) + ")");
  HRESULT result;
  // A refused unlock returns before UnpadLock, so the copy is not written back and its entry
  // stays.
  if (Refused("UnlockRect", &result)) return result;
  UnpadLock(surface);
  return inner->UnlockRect(surface);
}

HRESULT RecordingDevice::GetDC(Direct3DSurface* surface, DeviceContextHandle* context) {
  Record("GetDC(" + NameOf(surface) + ")");
  HRESULT result;
  if (Refused("GetDC", &result)) return result;
  return inner->GetDC(surface, context);
}

HRESULT RecordingDevice::ReleaseDC(Direct3DSurface* surface, DeviceContextHandle context) {
  Record("ReleaseDC(" + NameOf(surface) + ")");
  HRESULT result;
  if (Refused("ReleaseDC", &result)) return result;
  return inner->ReleaseDC(surface, context);
}

void RecordingDevice::ReleaseSurface(Direct3DSurface* surface) {
  Record("ReleaseSurface(" + NameOf(surface) + ")");
  --liveObjects;
  inner->ReleaseSurface(surface);
}

// A padded copy has no marks: the inner device then takes all of it as written.
uint64_t* RecordingDevice::LockedWriteMarks(Direct3DSurface* surface) {
  // Asked while a padded copy is out, this answers null whatever the inner device keeps.
  if (paddedLocks.count(surface)) return nullptr;
  return inner->LockedWriteMarks(surface);
}

bool RecordingDevice::FillSolidRectangle(DeviceContextHandle context, const WindowRect& rect,
                                         uint32_t colour) {
  // The colour prints as at least six hex digits, and a queued failure answers false.
  Record("FillSolidRectangle(" + Number(rect.left) + "," + Number(rect.top) + "," +
         Number(rect.right) + "," + Number(rect.bottom) + "," + Hex(colour, 6) + ")");
  HRESULT result;
  if (Refused("FillSolidRectangle", &result)) return false;
  return inner->FillSolidRectangle(context, rect, colour);
}
