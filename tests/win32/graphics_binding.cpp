// The graphics-device suite on Direct3D 9 in Win32 windows; what was shown is
// read from the screen's device context where the window lies.
#include "conformance/graphics_binding.h"

#include <windows.h>

#include "window/win32/win32_host.h"

bool StartGraphicsBinding(GraphicsBinding* binding, std::string*) {
  *binding = GraphicsBinding{GraphicsBindingKind::Direct3D9, Direct3D9Device(), Win32HostWindows()};
  return true;
}

void StopGraphicsBinding() {}

std::vector<uint32_t> ReadShownPicture(WindowHandle window, int32_t width, int32_t height,
                                       std::string* whyNot) {
  // Client-area origin in screen coordinates, so the copy starts where the window's drawing area
  // lies on the screen.
  POINT origin{0, 0};
  ClientToScreen(static_cast<HWND>(window), &origin);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  // 32 bits per pixel, so each pixel is one uint32_t word in bits.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<uint32_t> picture;
  if (bitmap && bits) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY)) {
      // Lets GDI finish the copy before bits is read directly.
      GdiFlush();
      const auto* words = static_cast<const uint32_t*>(bits);
      picture.assign(words, words + static_cast<size_t>(width) * height);
      // With BI_RGB the top byte of each word is unused; clearing it leaves 0x00RRGGBB words that
      // compare whole.
      for (uint32_t& word : picture) word &= 0x00FFFFFFu;
    } else {
      *whyNot = "BitBlt from the screen failed";
    }
    // The memory DC gets its first bitmap back before the section is deleted.
    SelectObject(memory, previous);
  } else {
    *whyNot = "no bitmap to copy the screen into";
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // Empty, with whyNot set, when no bitmap was made or the copy failed.
  return picture;
}

void WaitForTheDisplay(int32_t milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds));
}
