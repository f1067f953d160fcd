// Window message numbers. On Windows they come from <windows.h>; the other
// bindings translate their own events into the same numbers so that one copy
// of every window procedure serves all platforms.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
// Used only off Windows; each value matches the number <windows.h> gives, so the shared window
// procedures can switch on the same constants.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SYSCOLORCHANGE = 0x0015;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_NCDESTROY = 0x0082;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
// The UI-state pair is answered by the memory binding's DefaultProcedure, which keeps a state word
// per window.
constexpr uint32_t WM_UPDATEUISTATE = 0x0128;
constexpr uint32_t WM_QUERYUISTATE = 0x0129;

// For WM_UPDATEUISTATE the action sits in the low word of wParam and these flags in the high word.
constexpr uint32_t UIS_SET = 1;
constexpr uint32_t UISF_HIDEFOCUS = 0x1;
constexpr uint32_t UISF_HIDEACCEL = 0x2;

// Low word of the WM_ACTIVATE wParam; any non-zero low word counts as activation.
constexpr uintptr_t WA_INACTIVE = 0;
constexpr uintptr_t WA_ACTIVE = 1;

constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;
constexpr uintptr_t SIZE_MAXIMIZED = 2;

constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_MINIMIZE = 0x20000000u;
constexpr uint32_t WS_MAXIMIZE = 0x01000000u;
constexpr uint32_t WS_TABSTOP = 0x00010000u;
constexpr uint32_t WS_DISABLED = 0x08000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
// An extended style: CreateWindowOf reads it into the record's topmost flag.
constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
constexpr uint32_t CS_DBLCLKS = 0x0008;
constexpr int32_t COLOR_BTNFACE = 15;

// An accelerator entry needs FVIRTKEY to match, and its FSHIFT, FCONTROL and FALT bits must equal
// the held modifiers exactly.
constexpr uint8_t FVIRTKEY = 0x01;
constexpr uint8_t FNOINVERT = 0x02;
constexpr uint8_t FSHIFT = 0x04;
constexpr uint8_t FCONTROL = 0x08;
constexpr uint8_t FALT = 0x10;
constexpr uint32_t VK_TAB = 0x09;

constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_NOACTIVATE = 0x0010;
constexpr uint32_t SWP_NOOWNERZORDER = 0x0200;
// In the memory binding SW_HIDE hides, SW_SHOWNA shows without activating, and any other command
// shows and activates a top-level window.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;
#endif

// Special insert-after values of SetWindowPos, as plain numbers.
constexpr intptr_t InsertTopmost = -1;
// Typed intptr_t so they compare directly with SetWindowPosition's insertAfter; defined outside
// the #ifdef for every binding.
constexpr intptr_t InsertNotTopmost = -2;
