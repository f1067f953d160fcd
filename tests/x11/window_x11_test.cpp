// The window library through the X11 window system on a real display: what
// only X11 has, read from the X server by another client as a window manager
// or a screenshot would. What every window system does is in the
// window-system suite.
// GoogleTest before Xlib, whose macros (None, Bool) would break its templates.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "window/host.h"
#include "window/messages.h"
#include "window/window.h"
#include "window/x11/x11_host.h"
#include "x11/x11_client.h"
#include "x11_display.h"

namespace {
std::vector<uint32_t> seenByChild;
intptr_t ChildProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  seenByChild.push_back(message);
  return HostWindows().DefaultProcedure(window, message, wParam, lParam);
}

bool Saw(const std::vector<uint32_t>& messages, uint32_t message) {
  for (uint32_t m : messages) {
    if (m == message) return true;
  }
  return false;
}

// A property of the window as another client reads it, as 32-bit items.
std::vector<unsigned long> PropertyOf(Display* other, Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(other, window, XInternAtom(other, name, False), 0, 64, False,
                         AnyPropertyType, &type, &format, &count, &after, &value) == Success &&
      value && format == 32) {
    const auto* words = reinterpret_cast<const unsigned long*>(value);
    items.assign(words, words + count);
  }
  if (value) XFree(value);
  return items;
}

class X11WindowTest : public testing::Test {
 protected:
  WindowHandle window = nullptr;
  Window id = 0;
  Display* other = nullptr;  // another client, to look from outside
  int32_t width = 0, height = 0;

  void SetUp() override {
    std::string problem;
    ASSERT_TRUE(X11Connected() || ConnectX11(&problem)) << problem;
    other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    InstallHostWindowSystem(X11HostWindows());
    InitWindowLibrary();
    HostWindows().ShowMousePointer(false);
    width = HostWindows().PrimaryDisplayWidth();
    height = HostWindows().PrimaryDisplayHeight();
    ASSERT_GT(width, 0);
    window = OpenHostWindow(0, 0, 0, width, height, "", 0x80000000u);
    ASSERT_NE(window, nullptr);
    SetWindowTopmost(0, 1);
    ASSERT_NE(X11WindowOf(window), nullptr);
    id = X11WindowId(X11WindowOf(window));
  }
  void TearDown() override {
    EndWindowLibrary();
    HostWindows().ShowMousePointer(true);
    seenByChild.clear();
    if (other) XCloseDisplay(other);
  }
};
}  // namespace

// Where it is, its size and its place on top are in the window-system suite.
TEST_F(X11WindowTest, TheSaversWindowIsMappedFramelessFullScreenAndAbove) {
  PumpSettled();

  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(other, id, &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
  const std::vector<unsigned long> motif = PropertyOf(other, id, "_MOTIF_WM_HINTS");
  ASSERT_GE(motif.size(), 3u);
  EXPECT_EQ(motif[0] & 2, 2u) << "decorations are given";
  EXPECT_EQ(motif[2], 0u) << "no decorations";
  const std::vector<unsigned long> state = PropertyOf(other, id, "_NET_WM_STATE");
  std::vector<unsigned long> wanted = {XInternAtom(other, "_NET_WM_STATE_FULLSCREEN", False),
                                       XInternAtom(other, "_NET_WM_STATE_ABOVE", False)};
  for (unsigned long atom : wanted) {
    EXPECT_NE(std::find(state.begin(), state.end(), atom), state.end())
        << XGetAtomName(other, static_cast<Atom>(atom));
  }
}

// Until the first frame the server fills the window with the class brush: the
// library's windows are the button face's grey, never what lay below.
TEST_F(X11WindowTest, TheWindowShowsItsClassBackgroundBeforeAnythingIsDrawn) {
  PumpSettled();
  XImage* image = XGetImage(other, id, width / 2, height / 2, 1, 1, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  XColor colour{};
  colour.pixel = pixel;
  XQueryColor(other, DefaultColormap(other, DefaultScreen(other)), &colour);
  EXPECT_EQ(colour.red >> 8, 0xF0);
  EXPECT_EQ(colour.green >> 8, 0xF0);
  EXPECT_EQ(colour.blue >> 8, 0xF0);
}

TEST_F(X11WindowTest, ThePointerIsHiddenOverItByAnEmptyCursor) {
  PumpSettled();
  // The cursor of a window is not readable from another client; the pointer's
  // image over it is (the XFixes extension, as the end-to-end tests read it).
  ASSERT_TRUE(Xdotool("mousemove " + std::to_string(width / 2) + " " + std::to_string(height / 2)));
  const std::string tools = std::string(VENNARK_SOURCE_DIR) + "/tests/e2e/x11_tools.py";
  FILE* answer = popen(("python3 " + tools + " cursor 2>&1").c_str(), "r");
  ASSERT_NE(answer, nullptr);
  char said[64] = {};
  const bool read = std::fgets(said, sizeof said, answer) != nullptr;
  pclose(answer);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(said), "hidden\n");
}

TEST_F(X11WindowTest, AnExposedWindowIsErasedAndPaintedWithItsChildren) {
  WindowHandle child = HostWindows().CreateWindowOf(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0,
                                                    width, height, window);
  ASSERT_NE(child, nullptr);
  HostWindows().ReplaceProcedure(child, ChildProcedure);
  EXPECT_EQ(X11WindowOf(child), X11WindowOf(window));
  PumpSettled();
  seenByChild.clear();
  // Another client uncovers all of it, as a window going away above it would.
  XClearArea(other, id, 0, 0, 0, 0, True);
  XSync(other, False);

  std::vector<int32_t> codes = PumpSettled();

  // The host's paint becomes EventRepaint (the same number), the child's its own WM_PAINT.
  EXPECT_EQ(codes, (std::vector<int32_t>{static_cast<int32_t>(WM_PAINT), EventRepaint,
                                         static_cast<int32_t>(WM_PAINT)}));
  EXPECT_TRUE(Saw(seenByChild, WM_PAINT));
}

TEST_F(X11WindowTest, ClosingTheWindowDestroysTheX11Window) {
  CloseHostWindow(0);
  XSync(other, False);

  EXPECT_EQ(X11WindowOf(window), nullptr);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  ASSERT_TRUE(XQueryTree(other, DefaultRootWindow(other), &root, &parent, &children, &count));
  for (unsigned int k = 0; k < count; ++k) EXPECT_NE(children[k], id);
  if (children) XFree(children);
  EXPECT_EQ(SetWindowTopmost(0, 1), 0);
}
