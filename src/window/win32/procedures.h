// Window procedures of the program reach USER32 through stdcall adapters.
#pragma once

#include <windows.h>

#include "window/host.h"

// The adapter that USER32 calls for this procedure; null when all are taken.
WNDPROC AdapterFor(WindowProcedure procedure);
// The program's procedure behind an adapter, or null for any other WNDPROC.
WindowProcedure ProcedureBehind(WNDPROC adapter);
// Whether this is one of the program's procedures (bound to an adapter).
bool IsProgramProcedure(WindowProcedure procedure);
