// The Direct3D 9 names and values the screen logic uses, for builds without
// <d3d9.h>. Same names, same numbers, so that one copy of the logic reads the
// same on every platform.
#pragma once

#include <cstdint>

#include "runtime/types.h"

using HRESULT = int32_t;
using D3DCOLOR = uint32_t;

// D3D_OK is zero, and every failure code here is negative.
constexpr HRESULT D3D_OK = 0;
// Each cast from the unsigned value gives a negative HRESULT, so Failed in device.h counts all of
// these as failures, while D3D_OK passes.
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// This is passed to Direct3DCreate9 as its sdkVersion argument.
constexpr uint32_t D3D_SDK_VERSION = 32;
constexpr uint32_t D3DADAPTER_DEFAULT = 0;

// Only the members the screen logic names are declared. With uint32_t as the base type, other
// values still fit in a variable of these types.
enum D3DFORMAT : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
};

enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1 };
enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };
enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_COPY = 3 };
enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DPRIMITIVETYPE : uint32_t { D3DPT_TRIANGLESTRIP = 5 };

enum D3DRENDERSTATETYPE : uint32_t {
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_MULTISAMPLEANTIALIAS = 161,
};

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
};

enum D3DSAMPLERSTATETYPE : uint32_t { D3DSAMP_MAGFILTER = 5, D3DSAMP_MINFILTER = 6 };

constexpr uint32_t D3DBLEND_SRCALPHA = 5;
constexpr uint32_t D3DBLEND_INVSRCALPHA = 6;
constexpr uint32_t D3DTOP_SELECTARG1 = 2;
constexpr uint32_t D3DTOP_MODULATE = 4;
constexpr uint32_t D3DTA_DIFFUSE = 0;
constexpr uint32_t D3DTA_CURRENT = 1;
constexpr uint32_t D3DTA_TEXTURE = 2;
constexpr uint32_t D3DTEXF_POINT = 1;

// Or'd together, 0x004 | 0x040 | 0x100 = 0x144, which is kQuadVertexFormat, the layout of
// QuadVertex in device.h.
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr uint32_t D3DFVF_TEX1 = 0x100;

constexpr uint32_t D3DCLEAR_TARGET = 1;
constexpr uint32_t D3DLOCK_READONLY = 0x10;
constexpr uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 1;
constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 1;
// FillPresentParameters picks this one when waitForRefresh is 0, and INTERVAL_ONE otherwise.
constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
// frame.cpp's CreateDevice always sets FPU_PRESERVE. It adds HARDWARE_VERTEXPROCESSING when
// DevCaps has HWTRANSFORMANDLIGHT set and SOFTWARE_VERTEXPROCESSING when it does not.
constexpr uint32_t D3DCREATE_FPU_PRESERVE = 0x02;
constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;

// FillPresentParameters fills this, frame.cpp keeps it, and the same copy is passed to both
// CreateDevice and Reset.
struct D3DPRESENT_PARAMETERS {
  uint32_t BackBufferWidth;
  uint32_t BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  uint32_t BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  uint32_t MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  WindowHandle hDeviceWindow;
  int32_t Windowed;
  int32_t EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  uint32_t Flags;
  uint32_t FullScreen_RefreshRateInHz;
  uint32_t PresentationInterval;
};

struct D3DDISPLAYMODE {
  uint32_t Width;
  uint32_t Height;
  uint32_t RefreshRate;
  D3DFORMAT Format;
};

// Pitch is the byte distance from one row to the next. It can be wider than the row's pixels, as
// the changed-rectangle code's use of pitch shows.
struct D3DLOCKED_RECT {
  int32_t Pitch;
  void* pBits;
};

struct D3DRECT {
  int32_t x1, y1, x2, y2;
};
