// Binds the start-up of common controls and COM to COMCTL32 and OLE32.
// Nothing of the saver uses them afterwards; their results are not looked at.
#include <windows.h>
// After windows.h, which they build on.
#include <commctrl.h>
#include <objbase.h>

#include "saver/system_services.h"

void InitSystemLibraries() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  CoInitialize(nullptr);
}

void EndSystemLibraries() {
  CoUninitialize();
}
