// Binds the presentation of the memory picture to Xlib and MIT-SHM: images the
// size of the window, one per shared segment and one in the program's memory.
// Each image keeps the cells (16 x 16 pixels) of the window shown since it was
// last written, and catches up on all of them, once each, before it is put
// again. Not provided: visuals other than TrueColor and DirectColor with 16- or
// 32-bit pixels, and 24-bit pixels packed in three bytes.
#include "screen/x11/x11_presentation.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "screen/x11/x11_pixel_format.h"

namespace {
constexpr int32_t kCellPixels = 16;
constexpr int kImages = 3;  // two shared segments, then the one in our memory
constexpr int kCoreImage = 2;

struct Image {
  XImage* image;
  XShmSegmentInfo segment;
  bool shared, busy;
  std::vector<uint8_t> stale;  // per cell: shown since this image was last written
};

struct X11Presentation {
  Display* display;
  Window window;
  GC gc;
  Visual* visual;
  int depth;
  X11PixelFormat format;
  bool canShare;
  int completionType;
  int32_t width, height;  // of the images
  int32_t cellsWide, cellsHigh;
  Image images[kImages];
  int nextShared;
};
X11Presentation state;
bool attachFailed = false;

int NoteAttachError(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

void FreeImage(Image* i) {
  if (i->image) {
    if (i->shared) {
      XShmDetach(state.display, &i->segment);
      shmdt(i->segment.shmaddr);
      i->image->data = nullptr;
    }
    XDestroyImage(i->image);
  }
  *i = Image{};
}

// A shared image the size of the window, or false (and nothing kept) where the
// server cannot attach the segment (a display on another machine).
bool MakeSharedImage(Image* i) {
  XShmSegmentInfo& s = i->segment;
  XImage* image = XShmCreateImage(state.display, state.visual, static_cast<unsigned>(state.depth),
                                  ZPixmap, nullptr, &s, static_cast<unsigned>(state.width),
                                  static_cast<unsigned>(state.height));
  if (!image) return false;
  s.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                   IPC_CREAT | 0600);
  if (s.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  s.shmaddr = image->data = static_cast<char*>(shmat(s.shmid, nullptr, 0));
  s.readOnly = False;
  attachFailed = false;
  bool attached = false;
  if (s.shmaddr != reinterpret_cast<char*>(-1)) {
    // Once, when the images are made: whether the server could attach is known only
    // from its answer.
    XErrorHandler previous = XSetErrorHandler(NoteAttachError);
    attached = XShmAttach(state.display, &s) && (XSync(state.display, False), !attachFailed);
    XSetErrorHandler(previous);
  }
  shmctl(s.shmid, IPC_RMID, nullptr);  // gone once both sides let go
  if (!attached) {
    if (s.shmaddr != reinterpret_cast<char*>(-1)) shmdt(s.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  *i = Image{image, s, true, false, {}};
  return true;
}

bool MakeCoreImage(Image* i) {
  XImage* image = XCreateImage(state.display, state.visual, static_cast<unsigned>(state.depth),
                               ZPixmap, 0, nullptr, static_cast<unsigned>(state.width),
                               static_cast<unsigned>(state.height), 32, 0);
  if (!image) return false;
  image->data = static_cast<char*>(
      std::malloc(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height)));
  if (!image->data) {
    XDestroyImage(image);
    return false;
  }
  *i = Image{image, {}, false, false, {}};
  return true;
}

void FreeImages() {
  for (Image& i : state.images) FreeImage(&i);
}

// Images for a window of this size; the first time shared ones are tried.
bool MakeImages(int32_t width, int32_t height) {
  FreeImages();
  state.width = width;
  state.height = height;
  state.cellsWide = (width + kCellPixels - 1) / kCellPixels;
  state.cellsHigh = (height + kCellPixels - 1) / kCellPixels;
  if (state.canShare) {
    state.canShare = MakeSharedImage(&state.images[0]) && MakeSharedImage(&state.images[1]);
    if (!state.canShare) FreeImages();
  }
  if (!MakeCoreImage(&state.images[kCoreImage])) return false;
  // A new image holds nothing yet: all of it is to be written.
  for (Image& i : state.images) {
    if (i.image) i.stale.assign(static_cast<size_t>(state.cellsWide) * state.cellsHigh, 1);
  }
  return true;
}

// Copies the picture's part under rect (window coordinates) into the image.
void CopyRect(const X11Picture& p, const PixelRect& rect, XImage* image) {
  PixelRect inPicture{p.dx, p.dy, p.width, p.height}, part;
  if (!IntersectPixelRects(rect, inPicture, &part)) return;
  const int bytes = state.format.bytesPerPixel;
  for (int32_t y = part.y; y < part.y + part.h; ++y) {
    const uint8_t* from =
        p.pixels + static_cast<size_t>(y - p.dy) * p.pitch + static_cast<size_t>(part.x - p.dx) * 4;
    auto* to = reinterpret_cast<uint8_t*>(image->data) +
               static_cast<size_t>(y) * static_cast<size_t>(image->bytes_per_line) +
               static_cast<size_t>(part.x) * static_cast<size_t>(bytes);
    ConvertToX11Pixels(state.format, from, to, part.w);
  }
}

// Marks the cells under the rectangles as shown, for every image.
void NoteShown(const PixelRect* rects, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const PixelRect& r = rects[k];
    const int32_t x0 = r.x / kCellPixels, x1 = (r.x + r.w - 1) / kCellPixels;
    const int32_t y0 = r.y / kCellPixels, y1 = (r.y + r.h - 1) / kCellPixels;
    for (Image& i : state.images) {
      if (!i.image) continue;
      for (int32_t y = y0; y <= y1; ++y) {
        std::fill_n(&i.stale[static_cast<size_t>(y) * state.cellsWide + x0], x1 - x0 + 1, 1);
      }
    }
  }
}

// Brings the image up to the picture: every cell shown since it was last written,
// a run of cells along a row of cells at a time.
void CatchUp(Image* i, const X11Picture& p) {
  for (int32_t y = 0; y < state.cellsHigh; ++y) {
    uint8_t* cells = &i->stale[static_cast<size_t>(y) * state.cellsWide];
    for (int32_t x = 0; x < state.cellsWide;) {
      if (!cells[x]) {
        ++x;
        continue;
      }
      int32_t end = x;
      while (end < state.cellsWide && cells[end]) cells[end++] = 0;
      PixelRect run{x * kCellPixels, y * kCellPixels, (end - x) * kCellPixels, kCellPixels}, part;
      if (IntersectPixelRects(run, PixelRect{0, 0, state.width, state.height}, &part)) {
        CopyRect(p, part, i->image);
      }
      x = end;
    }
  }
}

// The shared image to write into now: the one not used last if the server has
// read it, else the other one if that is free; -1 when both are still busy.
int FreeSharedImage() {
  if (!state.canShare) return -1;
  for (int tries = 0; tries < 2; ++tries) {
    const int k = (state.nextShared + tries) % 2;
    if (!state.images[k].busy) return k;
  }
  return -1;
}
}  // namespace

bool StartX11Presentation(void* display, unsigned long window) {
  EndX11Presentation();
  state.display = static_cast<Display*>(display);
  state.window = window;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(state.display, window, &attributes)) return false;
  int formats = 0, bitsPerPixel = 0;
  if (XPixmapFormatValues* list = XListPixmapFormats(state.display, &formats)) {
    for (int k = 0; k < formats; ++k) {
      if (list[k].depth == attributes.depth) bitsPerPixel = list[k].bits_per_pixel;
    }
    XFree(list);
  }
  Visual* v = attributes.visual;
  X11VisualDescription description{v->c_class,
                                   attributes.depth,
                                   bitsPerPixel,
                                   static_cast<uint32_t>(v->red_mask),
                                   static_cast<uint32_t>(v->green_mask),
                                   static_cast<uint32_t>(v->blue_mask),
                                   ImageByteOrder(state.display) == MSBFirst};
  if (!DescribeX11PixelFormat(description, &state.format)) return false;
  state.visual = v;
  state.depth = attributes.depth;
  state.gc = XCreateGC(state.display, window, 0, nullptr);
  state.canShare = XShmQueryExtension(state.display);
  state.completionType = XShmGetEventBase(state.display) + ShmCompletion;
  state.width = state.height = 0;
  state.nextShared = 0;
  return state.gc != nullptr;
}

void EndX11Presentation() {
  if (!state.display) return;
  FreeImages();
  if (state.gc) XFreeGC(state.display, state.gc);
  state = X11Presentation{};
}

bool ShowX11Rects(const X11Picture& picture, int32_t width, int32_t height, const PixelRect* rects,
                  size_t count) {
  if (!state.gc || width <= 0 || height <= 0) return false;
  if ((width != state.width || height != state.height) && !MakeImages(width, height)) return false;
  if (count == 0) return true;
  const int shared = FreeSharedImage();
  const int used = shared >= 0 ? shared : kCoreImage;
  Image& i = state.images[used];
  NoteShown(rects, count);
  CatchUp(&i, picture);
  for (size_t k = 0; k < count; ++k) {
    const PixelRect& r = rects[k];
    if (i.shared) {
      // Only the last put of a frame asks for word that the server has read the segment.
      XShmPutImage(state.display, state.window, state.gc, i.image, r.x, r.y, r.x, r.y,
                   static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), k + 1 == count);
    } else {
      XPutImage(state.display, state.window, state.gc, i.image, r.x, r.y, r.x, r.y,
                static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    }
  }
  if (i.shared) {
    i.busy = true;
    state.nextShared = 1 - used;
  }
  // Sent now, so that the picture is on its way when Present returns (a flush
  // writes; it waits for nothing).
  XFlush(state.display);
  return true;
}

void NoteX11Event(const void* xEvent) {
  const auto* event = static_cast<const XEvent*>(xEvent);
  if (!state.display || !state.canShare || event->type != state.completionType) return;
  const auto* done = reinterpret_cast<const XShmCompletionEvent*>(event);
  for (int k = 0; k < 2; ++k) {
    if (state.images[k].image && state.images[k].segment.shmseg == done->shmseg) {
      state.images[k].busy = false;
    }
  }
}
