// Drawing passes: the context an output prepares, the current pass that the
// commands act on, and the hand-back of the pixels at the end.
#include "drawing/drawing.h"
#include "runtime/heap.h"

namespace {
struct DrawingState {
  DrawingContext* current;
};
DrawingState state;

constexpr RgbColour kOpaqueWhite = 0xFFFFFFFFu;
constexpr RgbColour kOpaqueBlack = 0xFF000000u;
constexpr int32_t kFourByteBits = OutputFourBytesA | OutputFourBytesB;

// A memory target is open once the output has its pixels. An output that asks
// for it is answered with their address; any other gets 1.
intptr_t StartMemoryOutput(DrawingContext* context) {
  if (!context->pixels) return 0;
  if (context->outputData.returnPixelAddress) return reinterpret_cast<intptr_t>(context->pixels);
  return 1;
}

// The pass takes no resources of its own: nothing to free.
void StopMemoryOutput(DrawingContext*) {}

void DiscardPass(DrawingContext* context) {
  FreeBlock(context);
  state.current = nullptr;
}
}  // namespace

DrawingContext* CreateDrawingContext(int32_t outputFlags) {
  DrawingContext* context = AllocateRecord<DrawingContext>();
  state.current = context;
  if (!context) return nullptr;
  context->outputFlags = outputFlags;
  context->bottomUp = outputFlags & OutputBottomUp;
  context->modeFlags = 0;
  context->bytesPerPixel = (outputFlags & kFourByteBits) != 0 ? 4 : 3;
  context->frontColour = kOpaqueWhite;
  context->backColour = kOpaqueBlack;
  context->lastFrontColour = 0;
  context->lastBackColour = 0;
  context->convertBackColour = ConvertBackColour;
  context->applyMode = ApplyDrawingMode;
  context->drawEllipse = DrawEllipse;
  context->convertFrontColour = ConvertFrontColour;
  ApplyDrawingMode(context, 0);
  context->startHook = StartMemoryOutput;
  context->stopHook = StopMemoryOutput;
  return context;
}

DrawingContext* CurrentDrawingPass() {
  return state.current;
}

intptr_t BeginSpriteDrawing(DrawingContext* context) {
  if (!context) return 0;
  const intptr_t started = context->startHook ? context->startHook(context) : 0;
  if (started != 0) return started;
  if (context->releaseHook) context->releaseHook(context, 0);
  DiscardPass(context);
  return 0;
}

void SetDrawingMode(int32_t flags) {
  DrawingContext* context = state.current;
  if (context) context->applyMode(context, flags);
}

void SetFrontColour(RgbColour colour) {
  if (state.current) state.current->frontColour = colour;
}

void EndDrawing() {
  DrawingContext* context = state.current;
  if (!context) return;
  if (context->stopHook) context->stopHook(context);
  if (context->releaseHook) context->releaseHook(context, 1);
  DiscardPass(context);
}
