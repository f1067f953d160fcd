// Windows kept as records in memory, with the default handling of Win32 for the
// messages the program's procedures pass on.
#include "window/recorded_windows.h"

#include <algorithm>
#include <cstring>

#include "window/messages.h"

namespace {
// CreateWindowOf accepts this class name, in any case, even when no class of that name is
// registered.
constexpr const char* kStaticClass = "STATIC";

// The system's static control draws nothing the program relies on.
intptr_t StaticProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Goes through the installed seam rather than this object, so it reaches whichever binding
  // HostWindows returns.
  return HostWindows().DefaultProcedure(window, message, wParam, lParam);
}

// b must not be null, since its length is taken before any comparison; unequal lengths fail at
// once.
bool SameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Class and property names compare without regard to case, as on Windows.
    char x = a[i], y = b[i];
    // Only ASCII letters are folded; every other byte must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

// low fills bits 0 to 15 and high bits 16 to 31, then the result is sign-extended from 32 bits:
// PackWords(640, 480) is 0x01E00280, and a negative low such as -1 keeps only 0xFFFF.
intptr_t PackWords(int32_t low, int32_t high) {
  uint32_t packed = (static_cast<uint32_t>(low) & 0xFFFFu) | (static_cast<uint32_t>(high) << 16);
  return static_cast<intptr_t>(static_cast<int32_t>(packed));
}

// The collection owns every window and accelerator record; they are freed here without sending any
// message.
RecordedWindows::~RecordedWindows() {
  for (RecordedWindow* w : windows) delete w;
  for (RecordedAccelerators* a : acceleratorTables) delete a;
}

// A handle is the record's address, accepted only if it is still in the list, so a stale or
// foreign handle gives null instead of being dereferenced.
RecordedWindow* RecordedWindows::Find(WindowHandle window) const {
  if (!window) return nullptr;
  auto it = std::find(windows.begin(), windows.end(), static_cast<RecordedWindow*>(window));
  return it == windows.end() ? nullptr : *it;
}

const RecordedClass* RecordedWindows::FindClass(const char* name) const {
  for (const RecordedClass& c : classes) {
    if (SameName(c.name, name)) return &c;
  }
  return nullptr;
}

// Only WS_CHILD windows count, so owned popups are left out; the order is that of windows, which
// is creation order.
std::vector<RecordedWindow*> RecordedWindows::ChildrenOf(const RecordedWindow* parent) const {
  std::vector<RecordedWindow*> children;
  for (RecordedWindow* w : windows) {
    if (w->parent == parent && (w->style & WS_CHILD)) children.push_back(w);
  }
  return children;
}

// Marks the window and, recursively, its visible children; a hidden child and everything under it
// stay unmarked. A hidden window is marked too, but PeekNextMessage only yields paints for visible
// ones.
void RecordedWindows::RequestPaint(RecordedWindow* window) {
  window->needsPaint = true;
  for (RecordedWindow* child : ChildrenOf(window)) {
    if (child->style & WS_VISIBLE) RequestPaint(child);
  }
}

// Fails on a null name or on a name already registered in any letter case.
bool RecordedWindows::RegisterWindowClass(const WindowClassSpec& windowClass) {
  if (!windowClass.name || FindClass(windowClass.name)) return false;
  classes.push_back(RecordedClass{windowClass.name, windowClass.style, windowClass.procedure,
                                  windowClass.background, windowClass.icon,
                                  windowClass.arrowCursor});
  return true;
}

// While any window of the class exists the class stays registered, which is why CloseHostWindow
// destroys the window before unregistering.
bool RecordedWindows::UnregisterWindowClass(const char* name) {
  for (RecordedWindow* w : windows) {
    if (SameName(w->className, name)) return false;  // a class in use stays
  }
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (SameName(it->name, name)) {
      classes.erase(it);
      return true;
    }
  }
  return false;
}

WindowHandle RecordedWindows::CreateWindowOf(uint32_t extendedStyle, const char* className,
                                             const char* title, uint32_t style, int32_t x,
                                             int32_t y, int32_t width, int32_t height,
                                             WindowHandle parent) {
  // A parent handle that is not a live record fails, and a WS_CHILD window must have one; no
  // creation message is sent.
  RecordedWindow* parentRecord = Find(parent);
  if (parent && !parentRecord) return nullptr;
  if ((style & WS_CHILD) && !parentRecord) return nullptr;
  WindowProcedure procedure = nullptr;
  // A registered class wins over the built-in STATIC class; any other name fails.
  if (const RecordedClass* c = FindClass(className))
    procedure = c->procedure;
  else if (SameName(kStaticClass, className))
    procedure = StaticProcedure;
  else
    return nullptr;

  auto* w = new RecordedWindow{};
  w->className = className;
  w->title = title ? title : "";
  w->style = style;
  w->extendedStyle = extendedStyle;
  // Width and height become right and bottom: x 10, width 100 gives left 10, right 110. A child's
  // rectangle is relative to its parent.
  w->rect = WindowRect{x, y, x + width, y + height};
  w->parent = parentRecord;
  w->procedure = procedure;
  w->topmost = (extendedStyle & WS_EX_TOPMOST) != 0;
  windows.push_back(w);
  // A visible child is due for painting at once; top-level windows wait for ShowWindowOf.
  if ((style & WS_CHILD) && (style & WS_VISIBLE)) w->needsPaint = true;
  return w;
}

bool RecordedWindows::DestroyWindowOf(WindowHandle window) {
  RecordedWindow* w = Find(window);
  if (!w) return false;
  // Deactivation is sent before WM_DESTROY, so the procedure still sees a live window when it
  // loses activation.
  if (w == active) {
    active = nullptr;
    SendMessageTo(w, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  SendMessageTo(w, WM_DESTROY, 0, 0);
  // ChildrenOf returns its own vector, so the recursion may erase from windows while this loop
  // runs.
  for (RecordedWindow* child : ChildrenOf(w)) DestroyWindowOf(child);
  // Owned top-level windows go with their owner, as on Windows.
  std::vector<RecordedWindow*> owned;
  // Collected first because each recursive destruction erases from windows; children are already
  // gone, so what remains with this parent are owned top-level windows.
  for (RecordedWindow* other : windows) {
    if (other->parent == w) owned.push_back(other);
  }
  for (RecordedWindow* other : owned) DestroyWindowOf(other);
  // WM_NCDESTROY is the last message, after every child and owned window is destroyed.
  SendMessageTo(w, WM_NCDESTROY, 0, 0);
  if (focus == w) focus = nullptr;
  windows.erase(std::find(windows.begin(), windows.end(), w));
  // Queued messages for the window are dropped so the pump never hands out its handle after
  // deletion.
  std::erase_if(pending, [w](const WindowMessage& m) { return m.window == w; });
  delete w;
  return true;
}

// Returns whether the window was visible before, as ShowWindow does.
bool RecordedWindows::ShowWindowOf(WindowHandle window, int32_t command) {
  RecordedWindow* w = Find(window);
  if (!w) return false;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (command == SW_HIDE) {
    w->style &= ~WS_VISIBLE;
    // WM_SHOWWINDOW goes out only on a real change of visibility, both when hiding and when
    // showing.
    if (wasVisible) SendMessageTo(w, WM_SHOWWINDOW, 0, 0);
    // A hidden window is no longer the active one.
    if (w == active) SetActiveWindowOf(nullptr);
    return wasVisible;
  }
  w->style |= WS_VISIBLE;
  if (!wasVisible) SendMessageTo(w, WM_SHOWWINDOW, 1, 0);
  if (!w->shownOnce) {
    // The first show tells the window its size and place.
    w->shownOnce = true;
    SendMessageTo(w, WM_SIZE, SIZE_RESTORED,
                  PackWords(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
    SendMessageTo(w, WM_MOVE, 0, PackWords(w->rect.left, w->rect.top));
  }
  // Only top-level windows are activated, and SW_SHOWNA shows without doing so.
  if (!(w->style & WS_CHILD) && command != SW_SHOWNA) SetActiveWindowOf(w);
  RequestPaint(w);
  return wasVisible;
}

int32_t RecordedWindows::SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x,
                                           int32_t y, int32_t width, int32_t height,
                                           uint32_t flags) {
  RecordedWindow* w = Find(window);
  if (!w) return 0;
  // Other insertAfter values, such as window handles, change nothing in memory.
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == InsertTopmost)
      w->topmost = true;
    else if (insertAfter == InsertNotTopmost)
      w->topmost = false;
  }
  WindowRect old = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    // Moving keeps the size: {10,10,110,60} moved to 0,0 becomes {0,0,100,50}.
    w->rect.right += x - w->rect.left;
    w->rect.bottom += y - w->rect.top;
    w->rect.left = x;
    w->rect.top = y;
  }
  // The size is applied after the move, from the new top-left corner.
  if (!(flags & SWP_NOSIZE)) {
    w->rect.right = w->rect.left + width;
    w->rect.bottom = w->rect.top + height;
  }
  int32_t newWidth = w->rect.right - w->rect.left, newHeight = w->rect.bottom - w->rect.top;
  // WM_SIZE and WM_MOVE are sent only for a real change, size first; a pure Z-order call sends
  // neither.
  if (newWidth != old.right - old.left || newHeight != old.bottom - old.top) {
    SendMessageTo(w, WM_SIZE, SIZE_RESTORED, PackWords(newWidth, newHeight));
  }
  if (w->rect.left != old.left || w->rect.top != old.top) {
    SendMessageTo(w, WM_MOVE, 0, PackWords(w->rect.left, w->rect.top));
  }
  // A call without SWP_NOACTIVATE, such as SetWindowTopmost's, also activates a visible top-level
  // window.
  if (!(w->style & WS_CHILD) && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE)) {
    SetActiveWindowOf(w);
  }
  return 1;
}

bool RecordedWindows::AdjustWindowRectangle(WindowRect* rect, uint32_t style,
                                            uint32_t extendedStyle) {
  // Windows in memory have no frame: the outer rectangle is the client rectangle.
  (void)rect, (void)style, (void)extendedStyle;
  return true;
}

// The client origin is always 0,0; only the size comes from the record.
bool RecordedWindows::GetClientRectangle(WindowHandle window, WindowRect* rect) {
  RecordedWindow* w = Find(window);
  if (!w) return false;
  *rect = WindowRect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return true;
}

bool RecordedWindows::InvalidateWindow(WindowHandle window) {
  RecordedWindow* w = Find(window);
  if (!w) return false;
  RequestPaint(w);
  return true;
}

// The parent field doubles as the owner of a top-level window.
WindowHandle RecordedWindows::GetOwnerOf(WindowHandle window) {
  RecordedWindow* w = Find(window);
  return w && !(w->style & WS_CHILD) ? w->parent : nullptr;
}

WindowHandle RecordedWindows::GetParentOf(WindowHandle window) {
  // As GetParent: a child's parent, a popup's owner, and nothing for other windows.
  RecordedWindow* w = Find(window);
  return w && (w->style & (WS_CHILD | WS_POPUP)) ? w->parent : nullptr;
}

// Every live record counts as belonging to this process.
bool RecordedWindows::BelongsToThisProcess(WindowHandle window) {
  return Find(window) != nullptr;
}

// A missing window and a missing property both give 0, which a stored 0 cannot be told apart from;
// numbered_windows.cpp stores number + 1 for that reason.
intptr_t RecordedWindows::GetProperty(WindowHandle window, const char* name) {
  RecordedWindow* w = Find(window);
  if (!w) return 0;
  for (const auto& p : w->properties) {
    if (SameName(p.first, name)) return p.second;
  }
  return 0;
}

// An existing property of the same name, in any case, is overwritten; otherwise a new one is
// appended.
bool RecordedWindows::SetProperty(WindowHandle window, const char* name, intptr_t value) {
  RecordedWindow* w = Find(window);
  if (!w) return false;
  for (auto& p : w->properties) {
    if (SameName(p.first, name)) {
      p.second = value;
      return true;
    }
  }
  w->properties.emplace_back(name, value);
  return true;
}

intptr_t RecordedWindows::RemoveProperty(WindowHandle window, const char* name) {
  RecordedWindow* w = Find(window);
  if (!w) return 0;
  for (auto it = w->properties.begin(); it != w->properties.end(); ++it) {
    if (SameName(it->first, name)) {
      intptr_t value = it->second;
      w->properties.erase(it);
      return value;
    }
  }
  return 0;
}

// Procedures here are plain function pointers, so the one returned can be called directly as well
// as through CallProcedure.
WindowProcedure RecordedWindows::ReplaceProcedure(WindowHandle window, WindowProcedure procedure) {
  RecordedWindow* w = Find(window);
  if (!w) return nullptr;
  return std::exchange(w->procedure, procedure);
}

intptr_t RecordedWindows::CallProcedure(WindowProcedure procedure, WindowHandle window,
                                        uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // A null procedure answers 0.
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

intptr_t RecordedWindows::DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam) {
  RecordedWindow* w = Find(window);
  if (!w) return 0;
  // Only these messages get default handling; every other one returns 0 and changes nothing.
  switch (message) {
    case WM_PAINT:
      ValidatePaint(w);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // filled with the class brush
    case WM_CLOSE:
      // Closing by default destroys the window at once, with its children and owned windows.
      DestroyWindowOf(w);
      return 0;
    case WM_ACTIVATE:
      // Activation hands the keyboard focus to the activated window itself.
      if ((wParam & 0xFFFFu) != WA_INACTIVE) SetFocusWindow(w);
      return 0;
    case WM_QUERYUISTATE:
      return w->uiState;
    case WM_UPDATEUISTATE:
      // Only UIS_SET changes the state: wParam (UISF_HIDEFOCUS << 16) | UIS_SET adds 0x1, and
      // other actions are ignored.
      if ((wParam & 0xFFFFu) == UIS_SET) w->uiState |= static_cast<uint32_t>(wParam >> 16);
      return 0;
    default:
      (void)lParam;
      return 0;
  }
}

// Delivery is a direct, synchronous call of the window's procedure; an unknown window answers 0.
intptr_t RecordedWindows::SendMessageTo(WindowHandle window, uint32_t message, uintptr_t wParam,
                                        intptr_t lParam) {
  RecordedWindow* w = Find(window);
  return w ? CallProcedure(w->procedure, w, message, wParam, lParam) : 0;
}

void RecordedWindows::ValidatePaint(WindowHandle window) {
  RecordedWindow* w = Find(window);
  // Does nothing when no paint is due, so WM_ERASEBKGND is sent at most once per request.
  if (!w || !w->needsPaint) return;
  // Painting begins by erasing the background, as BeginPaint does.
  w->needsPaint = false;
  SendMessageTo(w, WM_ERASEBKGND, 0, 0);
}

WindowHandle RecordedWindows::GetActiveWindowOf() {
  return active;
}

// A null window deactivates and clears the focus; an unknown window or the already active one
// leaves everything as it was. The previous active window is returned in each case.
WindowHandle RecordedWindows::SetActiveWindowOf(WindowHandle window) {
  RecordedWindow* w = Find(window);
  RecordedWindow* previous = active;
  if (!window && previous) {
    // No window active: the one that was hears so, and the keyboard goes nowhere.
    active = nullptr;
    focus = nullptr;
    SendMessageTo(previous, WM_ACTIVATE, WA_INACTIVE, 0);
    return previous;
  }
  if (!w || w == active) return previous;
  // active changes before either message, so both procedures already see the new active window.
  active = w;
  if (previous) SendMessageTo(previous, WM_ACTIVATE, WA_INACTIVE, 0);
  SendMessageTo(w, WM_ACTIVATE, WA_ACTIVE, 0);
  return previous;
}

WindowHandle RecordedWindows::GetFocusWindow() {
  return focus;
}

// A null handle clears the focus, while an unknown one returns null and changes nothing; no focus
// messages are sent.
WindowHandle RecordedWindows::SetFocusWindow(WindowHandle window) {
  RecordedWindow* previous = focus;
  RecordedWindow* w = Find(window);
  if (window && !w) return nullptr;
  focus = w;
  return previous;
}

bool RecordedWindows::PeekNextMessage(WindowMessage* message) {
  // Queued messages leave in the order they were posted.
  if (!pending.empty()) {
    *message = pending.front();
    pending.pop_front();
    return true;
  }
  // Like WM_PAINT on Windows, a paint request is taken only when nothing else waits.
  for (RecordedWindow* w : windows) {
    // The first visible window due for painting, in creation order, is offered; the request stays
    // set until TranslateAndDispatch or ValidatePaint clears it.
    if (w->needsPaint && (w->style & WS_VISIBLE)) {
      *message = WindowMessage{w, WM_PAINT, 0, 0};
      return true;
    }
  }
  return false;
}

bool RecordedWindows::TranslateAcceleratorFor(WindowHandle window, AcceleratorTable table,
                                              const WindowMessage& message) {
  auto* accelerators = static_cast<RecordedAccelerators*>(table);
  // The table must be one this object created and not yet destroyed.
  if (!Find(window) || std::find(acceleratorTables.begin(), acceleratorTables.end(),
                                 accelerators) == acceleratorTables.end()) {
    return false;
  }
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  constexpr uint8_t kModifiers = FSHIFT | FCONTROL | FALT;
  for (const AcceleratorEntry& entry : accelerators->entries) {
    if ((entry.virtualFlags & FVIRTKEY) && entry.key == message.wParam &&
        (entry.virtualFlags & kModifiers) == (keyModifiers & kModifiers)) {
      // The high word 1 of wParam marks the command as coming from an accelerator; it goes to the
      // given window, not to the message's own.
      SendMessageTo(window, WM_COMMAND, (uintptr_t{1} << 16) | entry.command, 0);
      return true;
    }
  }
  return false;
}

void RecordedWindows::TranslateAndDispatch(const WindowMessage& message) {
  RecordedWindow* w = Find(message.window);
  // Messages for windows that no longer exist are dropped.
  if (!w) return;  // a thread message has no procedure to go to
  CallProcedure(w->procedure, w, message.message, message.wParam, message.lParam);
  // A procedure that does not validate is not asked again and again, unlike on Windows.
  if (message.message == WM_PAINT && Find(w)) w->needsPaint = false;
}

AcceleratorTable RecordedWindows::CreateAccelerators(const AcceleratorEntry* entries,
                                                     int32_t count) {
  if (!entries || count <= 0) return nullptr;
  // The entries are copied into the table, so the caller's array is not needed afterwards.
  auto* table = new RecordedAccelerators{std::vector<AcceleratorEntry>(entries, entries + count)};
  acceleratorTables.push_back(table);
  return table;
}

void RecordedWindows::DestroyAccelerators(AcceleratorTable table) {
  auto it = std::find(acceleratorTables.begin(), acceleratorTables.end(),
                      static_cast<RecordedAccelerators*>(table));
  // An unknown or already destroyed table is ignored.
  if (it == acceleratorTables.end()) return;
  delete *it;
  acceleratorTables.erase(it);
}

int32_t RecordedWindows::PrimaryDisplayWidth() {
  return displayWidth;
}

int32_t RecordedWindows::PrimaryDisplayHeight() {
  return displayHeight;
}

void RecordedWindows::ShowMousePointer(bool show) {
  // A display counter in the manner of ShowCursor: it starts at 0, shown, and two hides followed
  // by one show leave -1, hidden.
  pointerCount += show ? 1 : -1;
}

int32_t RecordedWindows::ListChildWindows(WindowHandle parent, WindowHandle* children,
                                          int32_t capacity) {
  RecordedWindow* w = Find(parent);
  if (!w) return 0;
  std::vector<RecordedWindow*> found = ChildrenOf(w);
  for (int32_t i = 0; i < capacity && i < static_cast<int32_t>(found.size()); ++i) {
    children[i] = found[i];
  }
  // The full count is returned even when capacity is smaller, so a caller can tell the list was
  // cut short.
  return static_cast<int32_t>(found.size());
}

uint32_t RecordedWindows::GetStyleOf(WindowHandle window) {
  RecordedWindow* w = Find(window);
  // An unknown window has style 0.
  return w ? w->style : 0;
}
