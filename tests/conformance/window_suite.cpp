// The window system as the window, screen and keyboard logic rely on it, met
// through the seam alone, the same on every binding: classes, windows and their
// sizes and styles, properties, procedures, parents and owners, destruction, the
// default handling, messages through the pump, activation, focus, accelerators
// and painting; then the window library's saver window as the saver sees it.
// What a binding may leave out is in conformance/tolerances.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "conformance/tolerances.h"
#include "conformance/window_binding.h"
#include "window/host.h"
#include "window/messages.h"
#include "window/window.h"

namespace {
// Every WindowSystem test registers this class in SetUp and unregisters it in TearDown.
constexpr const char* kClass = "VennarkSuiteClass";
constexpr uint32_t kPrivateMessage = 0x8001;  // WM_APP + 1: no system handling
// Only SuiteProcedure gives this answer, so a send that returns it proves the message reached that
// procedure.
constexpr intptr_t kPrivateAnswer = 1234;
// Tab maps to this command id, and shift-Tab maps to the next one.
constexpr uint16_t kTabCommand = 64001;

// One message as a procedure received it, with its window and both parameters.
struct Heard {
  WindowHandle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};
std::vector<Heard> heard;         // what the suite's class procedure was sent
std::vector<Heard> heardInFront;  // what a procedure put in front of another was sent
// The procedure InFrontProcedure passes messages on to. It is global because procedures take no
// context, and it is set by each test that installs InFrontProcedure.
WindowProcedure behind = nullptr;

// Records every message and answers the private one itself. On WM_PAINT it validates the window,
// so the paint is not sent over and over. Everything else goes to the default handling, which is
// how WM_CLOSE ends in destruction.
intptr_t SuiteProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  heard.push_back(Heard{window, message, wParam, lParam});
  if (message == kPrivateMessage) return kPrivateAnswer;
  if (message == WM_PAINT) {
    HostWindows().ValidatePaint(window);
    return 0;
  }
  return HostWindows().DefaultProcedure(window, message, wParam, lParam);
}

// Records the message, then forwards it through CallProcedure to whatever procedure was there
// before, including a system class's own.
intptr_t InFrontProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam) {
  heardInFront.push_back(Heard{window, message, wParam, lParam});
  return HostWindows().CallProcedure(behind, window, message, wParam, lParam);
}

// Every class the suite registers uses this same spec apart from the name, with SuiteProcedure as
// its procedure.
WindowClassSpec SuiteClass(const char* name) {
  return WindowClassSpec{name, CS_DBLCLKS, SuiteProcedure, COLOR_BTNFACE + 1, true, 0, true};
}

// Two 16-bit values as WM_SIZE and WM_MOVE carry them in the low 32 bits of lParam.
uint32_t Words(int32_t low, int32_t high) {
  // low is masked to 16 bits so a negative value cannot spill into the high word. Words(200, 100)
  // = 100 × 65536 + 200 = 6553800.
  return (static_cast<uint32_t>(low) & 0xFFFFu) | (static_cast<uint32_t>(high) << 16);
}

bool Carries(const Heard* h, int32_t low, int32_t high) {
  // Compares only the low 32 bits of lParam; a null h, meaning the message was never heard, gives
  // false.
  return h && static_cast<uint32_t>(h->lParam) == Words(low, high);
}

// Returns the messages one window received, in the order it received them.
std::vector<uint32_t> MessagesTo(const std::vector<Heard>& list, WindowHandle window) {
  std::vector<uint32_t> messages;
  for (const Heard& h : list) {
    if (h.window == window) messages.push_back(h.message);
  }
  return messages;
}

// Searches from the newest entry, so the latest message of that kind wins. The pointer goes into
// heard and can be invalidated once heard grows or is cleared.
const Heard* LastOf(uint32_t message, WindowHandle window) {
  for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
    if (it->message == message && it->window == window) return &*it;
  }
  return nullptr;
}

class WindowSystem : public testing::Test {
 protected:
  WindowBinding binding{};
  WindowTolerances tolerances{};
  HostWindowSystem* windows = nullptr;
  // Holds every window Make created, in order. TearDown destroys them newest first and skips any
  // already gone.
  std::vector<WindowHandle> made;

  void SetUp() override {
    std::string whyNot;
    if (!StartWindowBinding(&binding, &whyNot)) GTEST_SKIP() << whyNot;
    windows = binding.windows;
    tolerances = WindowTolerancesOf(binding.kind);
    // Installed before any class or window exists, since the suite's procedures reach the system
    // through HostWindows().
    InstallHostWindowSystem(windows);
    // The heard lists are globals that outlive each test, so they are emptied here.
    heard.clear();
    heardInFront.clear();
    ASSERT_TRUE(windows->RegisterWindowClass(SuiteClass(kClass)));
  }
  void TearDown() override {
    // A skipped test has windows still null and nothing to undo.
    if (!windows) return;
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      // Owned windows and children go with their owner or parent, and tests destroy windows
      // themselves, so each handle is checked first.
      if (windows->BelongsToThisProcess(*it)) windows->DestroyWindowOf(*it);
    }
    // Lets the destruction messages through before unregistering the class, which cannot go while
    // a window still uses it.
    PumpSettled();
    windows->UnregisterWindowClass(kClass);
    StopWindowBinding();
  }

  // Converts the rectangle to a position and size: {10, 20, 210, 120} becomes x 10, y 20, width
  // 200, height 100. Only non-null handles are recorded.
  WindowHandle Make(const char* className, uint32_t style, WindowRect place, WindowHandle parent) {
    WindowHandle window =
        windows->CreateWindowOf(0, className, "suite", style, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, parent);
    if (window) made.push_back(window);
    return window;
  }
  WindowHandle MakePopup(WindowRect place = {10, 20, 210, 120}, WindowHandle owner = nullptr) {
    return Make(kClass, WS_POPUP, place, owner);
  }
  // A popup shown and given the keyboard, as the saver's window is.
  WindowHandle MakeActivePopup() {
    WindowHandle window = MakePopup();
    if (!window) return nullptr;
    windows->ShowWindowOf(window, SW_SHOWNORMAL);
    // Waits for activation, then settles. This way messages from showing have arrived before a
    // test clears heard.
    PumpUntil([&] { return windows->GetActiveWindowOf() == window; });
    PumpSettled();
    return window;
  }

  // Takes and dispatches what the system has, as the saver's pump does, until
  // done() or about ten seconds; accelerators, when given, have the first say.
  bool PumpUntil(const std::function<bool()>& done, WindowHandle acceleratorWindow = nullptr,
                 AcceleratorTable accelerators = nullptr) {
    // 2000 rounds with a 5 ms wait each make the ten seconds. done() is checked once more after
    // the last round. Most callers ignore the result and check the outcome again themselves.
    for (int round = 0; round < 2000; ++round) {
      if (done()) return true;
      WindowMessage message;
      while (windows->PeekNextMessage(&message)) {
        // A message the accelerators translate is not dispatched, so a translated Tab key down
        // reaches the window only as WM_COMMAND.
        if (!accelerators ||
            !windows->TranslateAcceleratorFor(acceleratorWindow, accelerators, message)) {
          windows->TranslateAndDispatch(message);
        }
      }
      WaitForTheSystem(5);
    }
    return done();
  }
  // The window's client area (origin 0, 0) and its place on the display.
  void ExpectClientAndPlace(WindowHandle window, int32_t width, int32_t height,
                            const WindowRect& expected) {
    // Starts at -1 so that a call claiming success without writing the rectangle fails the checks.
    WindowRect client{-1, -1, -1, -1};
    ASSERT_TRUE(windows->GetClientRectangle(window, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, width);
    EXPECT_EQ(client.bottom, height);
    WindowRect place{};
    ASSERT_TRUE(GetPlaceOnDisplay(window, &place));
    EXPECT_EQ(place.left, expected.left);
    EXPECT_EQ(place.top, expected.top);
    EXPECT_EQ(place.right, expected.right);
    EXPECT_EQ(place.bottom, expected.bottom);
  }
  // Pumps until nothing has come for a while.
  void PumpSettled() {
    // Counts rounds in which heard did not grow, and any new message resets the count. Sixty quiet
    // rounds end the wait, as does PumpUntil's own round limit.
    size_t seen = heard.size();
    int quiet = 0;
    PumpUntil([&] {
      quiet = heard.size() == seen ? quiet + 1 : 0;
      seen = heard.size();
      return quiet >= 60;
    });
  }
};
}  // namespace

// Class names match without regard to case: registering a differently cased name fails, and a
// window is made from the lower-case name. Unregistering fails while a window uses the class,
// succeeds once, then fails. A window of the removed class is not made.
TEST_F(WindowSystem, AClassRegistersOnceWhateverTheCaseAndGoesOnlyWhenNoWindowUsesIt) {
  ASSERT_TRUE(windows->RegisterWindowClass(SuiteClass("VennarkSuiteOther")));
  EXPECT_FALSE(windows->RegisterWindowClass(SuiteClass("VennarkSuiteOther")));
  EXPECT_FALSE(windows->RegisterWindowClass(SuiteClass("VENNARKSUITEOTHER")));
  WindowHandle window = Make("vennarksuiteother", WS_POPUP, {0, 0, 10, 10}, nullptr);
  ASSERT_NE(window, nullptr);

  EXPECT_FALSE(windows->UnregisterWindowClass("VennarkSuiteOther"));  // in use
  EXPECT_TRUE(windows->DestroyWindowOf(window));
  EXPECT_TRUE(windows->UnregisterWindowClass("VennarkSuiteOther"));
  EXPECT_FALSE(windows->UnregisterWindowClass("VennarkSuiteOther"));
  EXPECT_EQ(Make("VennarkSuiteOther", WS_POPUP, {0, 0, 10, 10}, nullptr), nullptr);
}

// The child style with no parent is refused even for the system's STATIC class, which does exist.
TEST_F(WindowSystem, NoWindowIsMadeOfAnUnknownClassOrAsAChildOfNothing) {
  EXPECT_EQ(Make("VennarkSuiteNoSuchClass", WS_POPUP, {0, 0, 10, 10}, nullptr), nullptr);
  EXPECT_EQ(Make(kClass, WS_CHILD, {0, 0, 10, 10}, nullptr), nullptr);
  EXPECT_EQ(Make("STATIC", WS_CHILD, {0, 0, 10, 10}, nullptr), nullptr);
}

TEST_F(WindowSystem, APopupHasExactlyTheClientAreaAndPlaceItWasMadeWithAndStartsHidden) {
  WindowRect outer{10, 20, 210, 120};
  // A popup has no frame, so adjusting leaves the rectangle as it was.
  ASSERT_TRUE(windows->AdjustWindowRectangle(&outer, WS_POPUP, 0));
  EXPECT_EQ(outer.left, 10);  // no frame
  EXPECT_EQ(outer.bottom, 120);

  WindowHandle window = MakePopup({10, 20, 210, 120});
  ASSERT_NE(window, nullptr);

  // 210 − 10 and 120 − 20 give the 200 × 100 client area.
  ASSERT_NO_FATAL_FAILURE(ExpectClientAndPlace(window, 200, 100, {10, 20, 210, 120}));
  // Made without WS_VISIBLE, so the window starts hidden.
  EXPECT_EQ(windows->GetStyleOf(window) & (WS_POPUP | WS_CHILD | WS_VISIBLE), WS_POPUP);
  EXPECT_TRUE(windows->BelongsToThisProcess(window));
}

TEST_F(WindowSystem, ShowingAWindowMakesItVisibleAndItHasHeardItsSizeAndPlace) {
  WindowHandle window = MakePopup({10, 20, 210, 120});
  ASSERT_NE(window, nullptr);

  // ShowWindowOf answers whether the window was visible before the call.
  EXPECT_FALSE(windows->ShowWindowOf(window, SW_SHOWNORMAL));  // was hidden
  // Where the binding reports size and place on first showing, waits for both messages; otherwise
  // only settles.
  if (tolerances.heardWhenShown) {
    PumpUntil([&] { return LastOf(WM_SIZE, window) && LastOf(WM_MOVE, window); });
  } else {
    PumpSettled();
  }

  EXPECT_TRUE(windows->GetStyleOf(window) & WS_VISIBLE);
  if (tolerances.heardWhenShown) {
    EXPECT_TRUE(Carries(LastOf(WM_SIZE, window), 200, 100));
    EXPECT_TRUE(Carries(LastOf(WM_MOVE, window), 10, 20));
  }
  EXPECT_TRUE(windows->ShowWindowOf(window, SW_HIDE));  // was visible
  EXPECT_FALSE(windows->GetStyleOf(window) & WS_VISIBLE);
}

TEST_F(WindowSystem, MovingAndResizingAWindowTellsItAndItsClientAreaFollows) {
  WindowHandle window = MakeActivePopup();
  ASSERT_NE(window, nullptr);
  heard.clear();

  // The insert-after argument 0 does not matter under SWP_NOZORDER. Position 30, 40 with size 300
  // × 150 gives the outer rectangle {30, 40, 330, 190}.
  EXPECT_NE(windows->SetWindowPosition(window, 0, 30, 40, 300, 150, SWP_NOZORDER), 0);
  PumpUntil([&] {
    return Carries(LastOf(WM_SIZE, window), 300, 150) &&
           (!tolerances.heardOwnMoves || Carries(LastOf(WM_MOVE, window), 30, 40));
  });

  ASSERT_NE(LastOf(WM_SIZE, window), nullptr);
  // Here the WM_SIZE wParam is SIZE_RESTORED: neither minimised nor maximised.
  EXPECT_EQ(LastOf(WM_SIZE, window)->wParam, SIZE_RESTORED);
  EXPECT_TRUE(Carries(LastOf(WM_SIZE, window), 300, 150));
  if (tolerances.heardOwnMoves) {
    EXPECT_TRUE(Carries(LastOf(WM_MOVE, window), 30, 40));
  }
  ExpectClientAndPlace(window, 300, 150, {30, 40, 330, 190});
}

// A missing property reads 0, and names match without regard to case. Setting a name again
// replaces its value; removing returns the value and later reads give 0. Each window keeps its own
// properties.
TEST_F(WindowSystem, PropertiesAreKeptPerWindowAndNamedWithoutRegardToCase) {
  WindowHandle one = MakePopup();
  WindowHandle two = MakePopup();
  ASSERT_NE(two, nullptr);

  EXPECT_EQ(windows->GetProperty(one, "VennarkSuiteValue"), 0);
  EXPECT_TRUE(windows->SetProperty(one, "VennarkSuiteValue", 5));
  EXPECT_TRUE(windows->SetProperty(two, "VennarkSuiteValue", 6));
  EXPECT_TRUE(windows->SetProperty(one, "VennarkSuiteOther", -7));
  EXPECT_EQ(windows->GetProperty(one, "vennarksuitevalue"), 5);
  EXPECT_EQ(windows->GetProperty(two, "VennarkSuiteValue"), 6);
  EXPECT_EQ(windows->GetProperty(one, "VennarkSuiteOther"), -7);
  EXPECT_TRUE(windows->SetProperty(one, "VENNARKSUITEVALUE", 8));  // replaces
  EXPECT_EQ(windows->RemoveProperty(one, "VennarkSuiteValue"), 8);
  EXPECT_EQ(windows->GetProperty(one, "VennarkSuiteValue"), 0);
  EXPECT_EQ(windows->RemoveProperty(one, "VennarkSuiteValue"), 0);
  EXPECT_EQ(windows->GetProperty(two, "VennarkSuiteValue"), 6);
  windows->RemoveProperty(one, "VennarkSuiteOther");
  windows->RemoveProperty(two, "VennarkSuiteValue");
}

TEST_F(WindowSystem, AProcedurePutInFrontHearsTheMessagesAndPassesThemOnToThePreviousOne) {
  WindowHandle window = MakePopup();
  ASSERT_NE(window, nullptr);

  // ReplaceProcedure returns the previous procedure, here the class's SuiteProcedure.
  behind = windows->ReplaceProcedure(window, InFrontProcedure);
  EXPECT_EQ(behind, SuiteProcedure);
  // Only heard is cleared, since heardInFront is already empty from SetUp.
  heard.clear();

  EXPECT_EQ(windows->SendMessageTo(window, kPrivateMessage, 7, 8), kPrivateAnswer);
  ASSERT_EQ(heardInFront.size(), 1u);
  EXPECT_EQ(heardInFront[0].message, kPrivateMessage);
  EXPECT_EQ(heardInFront[0].wParam, 7u);
  EXPECT_EQ(heardInFront[0].lParam, 8);
  // The message reaches both procedures, the one in front first, and the private answer passes
  // back out.
  EXPECT_EQ(MessagesTo(heard, window), std::vector<uint32_t>{kPrivateMessage});
  // Putting the previous procedure back returns the one in front. Later messages bypass it, so its
  // count stays at 1.
  EXPECT_EQ(windows->ReplaceProcedure(window, behind), InFrontProcedure);
  EXPECT_EQ(windows->SendMessageTo(window, kPrivateMessage, 0, 0), kPrivateAnswer);
  EXPECT_EQ(heardInFront.size(), 1u);
}

TEST_F(WindowSystem, ASystemProcedureReplacedByTheProgramStillHandlesWhatItIsPassed) {
  WindowHandle parent = MakePopup();
  WindowHandle child = Make("STATIC", WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent);
  ASSERT_NE(child, nullptr);

  behind = windows->ReplaceProcedure(child, InFrontProcedure);
  ASSERT_NE(behind, nullptr);
  // The system's procedure answers 1 for the erase and 0 for the private message, since
  // kPrivateAnswer comes only from SuiteProcedure.
  EXPECT_EQ(windows->SendMessageTo(child, WM_ERASEBKGND, 0, 0), 1);  // erased by the system
  EXPECT_EQ(windows->SendMessageTo(child, kPrivateMessage, 0, 0), 0);

  EXPECT_EQ(MessagesTo(heardInFront, child),
            (std::vector<uint32_t>{WM_ERASEBKGND, kPrivateMessage}));
}

TEST_F(WindowSystem, ChildrenAreListedUnderTheirParentInTheOrderTheyWereMade) {
  WindowHandle parent = MakePopup();
  WindowHandle first = Make("STATIC", WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, parent);
  WindowHandle second = Make(kClass, WS_CHILD | WS_TABSTOP, {10, 0, 20, 10}, parent);
  WindowHandle third = Make("STATIC", WS_CHILD | WS_DISABLED, {20, 0, 30, 10}, parent);
  ASSERT_NE(third, nullptr);

  WindowHandle children[8] = {};
  // The answer counts every child even when the buffer holds fewer. Only as many as fit are
  // written, in the order they were made.
  ASSERT_EQ(windows->ListChildWindows(parent, children, 8), 3);
  EXPECT_EQ(children[0], first);
  EXPECT_EQ(children[1], second);
  EXPECT_EQ(children[2], third);
  WindowHandle one[1] = {};
  EXPECT_EQ(windows->ListChildWindows(parent, one, 1), 3);  // all are counted
  EXPECT_EQ(one[0], first);
  // A window without children of its own lists 0.
  EXPECT_EQ(windows->ListChildWindows(first, children, 8), 0);

  EXPECT_EQ(windows->GetParentOf(second), parent);
  EXPECT_EQ(windows->GetOwnerOf(second), nullptr);
  EXPECT_EQ(windows->GetStyleOf(first) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(windows->GetStyleOf(second) & (WS_CHILD | WS_VISIBLE | WS_TABSTOP),
            WS_CHILD | WS_TABSTOP);
  EXPECT_TRUE(windows->GetStyleOf(third) & WS_DISABLED);
  WindowRect client{};
  ASSERT_TRUE(windows->GetClientRectangle(second, &client));
  EXPECT_EQ(client.right, 10);
  EXPECT_EQ(client.bottom, 10);
}

TEST_F(WindowSystem, AnOwnedPopupNamesItsOwnerAndGoesWithIt) {
  WindowHandle owner = MakePopup();
  WindowHandle owned = MakePopup({0, 0, 20, 20}, owner);
  ASSERT_NE(owned, nullptr);

  EXPECT_EQ(windows->GetOwnerOf(owned), owner);
  EXPECT_EQ(windows->GetParentOf(owned), owner);  // a popup's parent is its owner
  EXPECT_EQ(windows->GetOwnerOf(owner), nullptr);
  EXPECT_EQ(windows->GetParentOf(owner), nullptr);
  WindowHandle children[4];
  // Owned popups are not listed among their owner's children.
  EXPECT_EQ(windows->ListChildWindows(owner, children, 4), 0);

  // A window with a frame has an owner but, unlike a popup, no parent.
  WindowHandle framed = Make(kClass, WS_CAPTION, {0, 0, 50, 50}, owner);
  ASSERT_NE(framed, nullptr);
  EXPECT_EQ(windows->GetOwnerOf(framed), owner);
  EXPECT_EQ(windows->GetParentOf(framed), nullptr);

  // Destroying the owner destroys both owned windows too, and the last thing owned received was
  // WM_NCDESTROY.
  EXPECT_TRUE(windows->DestroyWindowOf(owner));
  EXPECT_FALSE(windows->BelongsToThisProcess(owned));
  EXPECT_FALSE(windows->BelongsToThisProcess(framed));
  EXPECT_EQ(MessagesTo(heard, owned).back(), WM_NCDESTROY);
}

TEST_F(WindowSystem, DestroyingAWindowTellsItAndItsChildrenAndItsHandleStopsWorking) {
  WindowHandle parent = MakePopup();
  WindowHandle child = Make(kClass, WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, parent);
  ASSERT_NE(child, nullptr);
  heard.clear();

  EXPECT_TRUE(windows->DestroyWindowOf(parent));

  std::vector<std::pair<WindowHandle, uint32_t>> ends;
  for (const Heard& h : heard) {
    if (h.message == WM_DESTROY || h.message == WM_NCDESTROY)
      ends.emplace_back(h.window, h.message);
  }
  // The parent hears WM_DESTROY before its child, and the child hears WM_NCDESTROY before the
  // parent. Destruction announces from the top down and finishes from the bottom up.
  EXPECT_EQ(ends, (std::vector<std::pair<WindowHandle, uint32_t>>{{parent, WM_DESTROY},
                                                                  {child, WM_DESTROY},
                                                                  {child, WM_NCDESTROY},
                                                                  {parent, WM_NCDESTROY}}));
  EXPECT_FALSE(windows->BelongsToThisProcess(parent));
  EXPECT_FALSE(windows->BelongsToThisProcess(child));
  WindowRect client{};
  // Once a window is destroyed, every call on its handle fails, including a second destroy.
  EXPECT_FALSE(windows->GetClientRectangle(parent, &client));
  EXPECT_FALSE(windows->SetProperty(child, "VennarkSuiteValue", 1));
  EXPECT_FALSE(windows->DestroyWindowOf(parent));
}

TEST_F(WindowSystem, TheDefaultHandlingErasesAndAnswersAndACloseRequestDestroysTheWindow) {
  WindowHandle window = MakePopup();
  ASSERT_NE(window, nullptr);

  // Because of the class brush, the default erase answers non-zero; an unknown message gets 0.
  EXPECT_NE(windows->DefaultProcedure(window, WM_ERASEBKGND, 0, 0), 0);  // the class brush
  EXPECT_EQ(windows->DefaultProcedure(window, kPrivateMessage, 0, 0), 0);
  // Sent rather than posted, so the default handling of WM_CLOSE destroys the window before the
  // send returns.
  EXPECT_EQ(windows->SendMessageTo(window, WM_CLOSE, 0, 0), 0);

  EXPECT_FALSE(windows->BelongsToThisProcess(window));
  EXPECT_EQ(MessagesTo(heard, window).back(), WM_NCDESTROY);
}

TEST_F(WindowSystem, ACloseRequestFromOutsideComesThroughThePumpToTheWindow) {
  WindowHandle window = MakeActivePopup();
  ASSERT_NE(window, nullptr);

  // A request posted from outside is seen only once the pump dispatches it.
  PostCloseRequest(window);
  PumpUntil([&] { return LastOf(WM_CLOSE, window) != nullptr; });

  EXPECT_NE(LastOf(WM_CLOSE, window), nullptr);
  EXPECT_FALSE(windows->BelongsToThisProcess(window));  // by the default handling
}

TEST_F(WindowSystem, AShownWindowIsActiveAndTheFocusGoesWhereItIsSent) {
  WindowHandle window = MakeActivePopup();
  ASSERT_NE(window, nullptr);
  WindowHandle child = Make(kClass, WS_CHILD | WS_VISIBLE | WS_TABSTOP, {0, 0, 10, 10}, window);
  ASSERT_NE(child, nullptr);

  EXPECT_EQ(windows->GetActiveWindowOf(), window);
  const Heard* activation = LastOf(WM_ACTIVATE, window);
  ASSERT_NE(activation, nullptr);
  // The low word of wParam carries the activation state.
  EXPECT_NE(activation->wParam & 0xFFFFu, WA_INACTIVE);

  WindowHandle before = windows->GetFocusWindow();
  // SetFocusWindow returns the window that had the focus before.
  EXPECT_EQ(windows->SetFocusWindow(child), before);
  EXPECT_EQ(windows->GetFocusWindow(), child);
  EXPECT_EQ(windows->SetFocusWindow(window), child);
  EXPECT_EQ(windows->GetFocusWindow(), window);
}

TEST_F(WindowSystem, TabPressedInTheActiveWindowBecomesTheAcceleratorsCommand) {
  WindowHandle window = MakeActivePopup();
  ASSERT_NE(window, nullptr);
  const AcceleratorEntry entries[] = {{FVIRTKEY | FNOINVERT, VK_TAB, kTabCommand},
                                      {FVIRTKEY | FNOINVERT | FSHIFT, VK_TAB, kTabCommand + 1}};
  AcceleratorTable table = windows->CreateAccelerators(entries, 2);
  ASSERT_NE(table, nullptr);
  heard.clear();

  std::string whyNot;
  ASSERT_TRUE(PressTab(window, &whyNot)) << whyNot;
  // Passing the window and table lets the accelerators translate first. Settling afterwards gives
  // a stray Tab key down the time to be recorded before the check.
  PumpUntil([&] { return LastOf(WM_COMMAND, window) != nullptr; }, window, table);
  PumpSettled();
  windows->DestroyAccelerators(table);

  const Heard* command = LastOf(WM_COMMAND, window);
  ASSERT_NE(command, nullptr);
  // A high word of 1 marks a command from an accelerator, and the low word is its id: 65536 +
  // 64001 = 129537.
  EXPECT_EQ(command->wParam, (uintptr_t{1} << 16) | kTabCommand);
  for (const Heard& h : heard) {
    EXPECT_FALSE(h.message == WM_KEYDOWN && h.wParam == VK_TAB) << "the key went on as well";
  }
}

TEST_F(WindowSystem, TheDisplayHasASizeAndAPopupCanCoverIt) {
  int32_t width = windows->PrimaryDisplayWidth(), height = windows->PrimaryDisplayHeight();
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);

  WindowHandle window = MakePopup({0, 0, width, height});
  ASSERT_NE(window, nullptr);

  WindowRect place{};
  ASSERT_TRUE(GetPlaceOnDisplay(window, &place));
  EXPECT_EQ(place.right - place.left, width);
  EXPECT_EQ(place.bottom - place.top, height);
}

TEST_F(WindowSystem, AWindowPutOnTopStaysWhereItIsAndComesBackDown) {
  WindowHandle window = MakeActivePopup();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsOnTop(window));

  // SWP_NOMOVE and SWP_NOSIZE keep the place, so the popup still spans 10 to 210 from MakePopup's
  // default.
  EXPECT_NE(windows->SetWindowPosition(window, InsertTopmost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE),
            0);
  PumpSettled();
  EXPECT_TRUE(IsOnTop(window));
  WindowRect place{};
  ASSERT_TRUE(GetPlaceOnDisplay(window, &place));
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.right, 210);

  EXPECT_NE(
      windows->SetWindowPosition(window, InsertNotTopmost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), 0);
  PumpSettled();
  EXPECT_FALSE(IsOnTop(window));
}

// The window library's saver window on each binding: what the saver sees of it.
namespace {
// Drives the window library's own window through its functions instead of through raw window
// calls.
class SaverWindow : public testing::Test {
 protected:
  WindowBinding binding{};
  HostWindowSystem* windows = nullptr;
  WindowHandle window = nullptr;
  int32_t width = 0, height = 0;

  void SetUp() override {
    std::string whyNot;
    if (!StartWindowBinding(&binding, &whyNot)) GTEST_SKIP() << whyNot;
    windows = binding.windows;
    InstallHostWindowSystem(windows);
    InitWindowLibrary();
    heardInFront.clear();
    width = windows->PrimaryDisplayWidth();
    height = windows->PrimaryDisplayHeight();
    ASSERT_GT(width, 0);
    // Opens the library's window 0 over the whole display and sets it topmost. CloseHostWindow and
    // SetWindowTopmost name it by the same 0.
    window = OpenHostWindow(0, 0, 0, width, height, "", 0x80000000u);
    ASSERT_NE(window, nullptr);
    SetWindowTopmost(0, 1);
  }
  void TearDown() override {
    if (!windows) return;
    // Ends the library, which takes its window with it, and lets those messages through before the
    // binding stops.
    EndWindowLibrary();
    PumpSettled();
    StopWindowBinding();
  }

  // Drains as the saver does, a frame every few milliseconds, until done(codes
  // so far) or about ten seconds; returns every code the pump gave.
  std::vector<int32_t> PumpUntil(const std::function<bool(const std::vector<int32_t>&)>& done) {
    std::vector<int32_t> codes;
    // done is checked before each round, for up to 2000 rounds. Every code seen is returned, even
    // when the wait runs out.
    for (int round = 0; round < 2000 && !done(codes); ++round) {
      // PollWindowEvent gives 0 once nothing is left; each non-zero code is kept in order.
      for (int32_t code = PollWindowEvent(); code != 0; code = PollWindowEvent()) {
        codes.push_back(code);
      }
      WaitForTheSystem(5);
    }
    return codes;
  }
  std::vector<int32_t> PumpSettled() {
    size_t seen = 0;
    int quiet = 0;
    return PumpUntil([&](const std::vector<int32_t>& codes) {
      quiet = codes.size() == seen ? quiet + 1 : 0;
      seen = codes.size();
      return quiet >= 60;
    });
  }
};

bool Contains(const std::vector<int32_t>& codes, int32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}
}  // namespace

TEST_F(SaverWindow, ItCoversTheDisplayOnTopAndVisibleWithoutAFrame) {
  PumpSettled();

  WindowRect place{}, client{};
  ASSERT_TRUE(GetPlaceOnDisplay(window, &place));
  ASSERT_TRUE(windows->GetClientRectangle(window, &client));
  EXPECT_EQ(place.left, 0);
  EXPECT_EQ(place.top, 0);
  EXPECT_EQ(place.right, width);
  EXPECT_EQ(place.bottom, height);
  EXPECT_EQ(client.right - client.left, width);
  EXPECT_EQ(client.bottom - client.top, height);
  EXPECT_EQ(windows->GetStyleOf(window) & (WS_POPUP | WS_CHILD | WS_VISIBLE | WS_CAPTION),
            WS_POPUP | WS_VISIBLE);
  EXPECT_TRUE(IsOnTop(window));
}

TEST_F(SaverWindow, ItsClassIsTakenWhileItIsOpenAndItAndItsClassGoWhenItCloses) {
  // While the window is open, WindowClass_0 cannot be registered; once the window is closed, it
  // can.
  EXPECT_FALSE(windows->RegisterWindowClass(SuiteClass("WindowClass_0")));

  CloseHostWindow(0);

  EXPECT_FALSE(windows->BelongsToThisProcess(window));
  // Once window 0 is closed, the library answers 0 for it.
  EXPECT_EQ(SetWindowTopmost(0, 1), 0);
  EXPECT_TRUE(windows->RegisterWindowClass(SuiteClass("WindowClass_0")));
  EXPECT_TRUE(windows->UnregisterWindowClass("WindowClass_0"));
}

TEST_F(SaverWindow, ACloseRequestLeavesItOpenAndComesOutAsAnEvent) {
  PumpSettled();
  // Settles first, so the only codes after the request come from the request.
  PostCloseRequest(window);

  std::vector<int32_t> codes = PumpSettled();

  // The pump gives the raw WM_CLOSE, then EventCloseRequest. The window stays open and visible, so
  // the close never reached the default handling.
  EXPECT_EQ(codes, (std::vector<int32_t>{static_cast<int32_t>(WM_CLOSE), EventCloseRequest}));
  EXPECT_TRUE(windows->BelongsToThisProcess(window));
  EXPECT_TRUE(windows->GetStyleOf(window) & WS_VISIBLE);
}

TEST_F(SaverWindow, ItTakesTheKeyboardAndItsActivationComesOutOfThePump) {
  std::vector<int32_t> codes =
      PumpUntil([](const std::vector<int32_t>& codes) { return Contains(codes, EventActivated); });

  EXPECT_TRUE(Contains(codes, EventActivated)) << testing::PrintToString(codes);
  EXPECT_EQ(windows->GetActiveWindowOf(), window);
}

TEST_F(SaverWindow, TabIsTakenByTheAcceleratorsAndNeverReachesTheProcedure) {
  // Installs the recording procedure in front of the library's before activation, so every message
  // to the window is seen.
  behind = windows->ReplaceProcedure(window, InFrontProcedure);
  PumpUntil([&](const std::vector<int32_t>&) { return windows->GetActiveWindowOf() == window; });
  PumpSettled();
  heardInFront.clear();

  std::string whyNot;
  ASSERT_TRUE(PressTab(window, &whyNot)) << whyNot;
  // Waits until the last message the window received is WM_KEYUP, which ends the press.
  std::vector<int32_t> codes = PumpUntil([&](const std::vector<int32_t>&) {
    return !MessagesTo(heardInFront, window).empty() &&
           MessagesTo(heardInFront, window).back() == WM_KEYUP;
  });

  // The pump reports the key down even though the procedure never receives it: the accelerators
  // turn it into WM_COMMAND, while the key up is dispatched as usual.
  EXPECT_TRUE(Contains(codes, static_cast<int32_t>(WM_KEYDOWN))) << testing::PrintToString(codes);
  std::vector<uint32_t> messages = MessagesTo(heardInFront, window);
  EXPECT_NE(std::find(messages.begin(), messages.end(), WM_COMMAND), messages.end());
  EXPECT_EQ(std::find(messages.begin(), messages.end(), WM_KEYDOWN), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), WM_KEYUP), messages.end());
}

TEST_F(WindowSystem, NoWindowIsActiveOnceTheActiveOneIsHiddenOrNoneIsAskedFor) {
  WindowHandle window = MakeActivePopup();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(windows->GetActiveWindowOf(), window);

  // Bindings that cannot leave no window active skip straight to hiding.
  if (tolerances.deactivatesOnRequest) {
    heard.clear();
    // SetActiveWindowOf returns the window that was active before.
    EXPECT_EQ(windows->SetActiveWindowOf(nullptr), window);
    PumpSettled();
    EXPECT_EQ(windows->GetActiveWindowOf(), nullptr);
    const Heard* activation = LastOf(WM_ACTIVATE, window);
    ASSERT_NE(activation, nullptr);
    EXPECT_EQ(activation->wParam & 0xFFFFu, WA_INACTIVE);
    // Reactivates the window so the hide below starts from an active window.
    windows->SetActiveWindowOf(window);
    PumpUntil([&] { return windows->GetActiveWindowOf() == window; });
    ASSERT_EQ(windows->GetActiveWindowOf(), window);
  }

  EXPECT_TRUE(windows->ShowWindowOf(window, SW_HIDE));
  PumpUntil([&] { return windows->GetActiveWindowOf() != window; });
  EXPECT_NE(windows->GetActiveWindowOf(), window);
}

TEST_F(WindowSystem, AnInvalidatedWindowIsPaintedOnceAndPaintingErasesItsBackground) {
  WindowHandle window = MakeActivePopup();
  ASSERT_NE(window, nullptr);
  heard.clear();

  // A binding that does not paint on invalidation only checks that the invalidation is accepted.
  EXPECT_TRUE(windows->InvalidateWindow(window));
  if (!tolerances.paintsWhenInvalidated) return;
  // Waits for the erase, which follows the paint, then settles so that a second paint would be
  // recorded.
  PumpUntil([&] { return LastOf(WM_ERASEBKGND, window) != nullptr; });
  PumpSettled();

  // The procedure validates on WM_PAINT, and validating erases first.
  EXPECT_EQ(MessagesTo(heard, window), (std::vector<uint32_t>{WM_PAINT, WM_ERASEBKGND}));
}
