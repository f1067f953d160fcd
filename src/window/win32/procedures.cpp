// Binds the program's window procedures (default calling convention) to the
// stdcall WNDPROCs that USER32 calls: a fixed set of adapters, one per
// procedure. More distinct procedures than adapters are not bound.
#include "window/win32/procedures.h"

#include <utility>

namespace {
constexpr int kAdapterCount = 16;

struct Adapters {
  WindowProcedure procedures[kAdapterCount];
};
Adapters adapters;

template <int N>
LRESULT CALLBACK Adapter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return adapters.procedures[N](window, message, wParam, lParam);
}

template <int... N>
constexpr WNDPROC AdapterAt(int index, std::integer_sequence<int, N...>) {
  constexpr WNDPROC all[] = {Adapter<N>...};
  return all[index];
}

WNDPROC AdapterAt(int index) {
  return AdapterAt(index, std::make_integer_sequence<int, kAdapterCount>());
}
}  // namespace

WNDPROC AdapterFor(WindowProcedure procedure) {
  if (!procedure) return nullptr;
  for (int i = 0; i < kAdapterCount; ++i) {
    if (adapters.procedures[i] == procedure) return AdapterAt(i);
    if (!adapters.procedures[i]) {
      adapters.procedures[i] = procedure;
      return AdapterAt(i);
    }
  }
  return nullptr;
}

WindowProcedure ProcedureBehind(WNDPROC adapter) {
  for (int i = 0; i < kAdapterCount && adapters.procedures[i]; ++i) {
    if (AdapterAt(i) == adapter) return adapters.procedures[i];
  }
  return nullptr;
}

bool IsProgramProcedure(WindowProcedure procedure) {
  for (int i = 0; i < kAdapterCount && adapters.procedures[i]; ++i) {
    if (adapters.procedures[i] == procedure) return true;
  }
  return false;
}
