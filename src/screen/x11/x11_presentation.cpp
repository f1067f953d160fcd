// Binds the presentation of the memory picture to Xlib and MIT-SHM: images the
// size of the window, one per shared segment and one in the program's memory.
// Each image keeps the rectangles shown through the others since it was last
// used, and catches up on them before it is put again. Not provided: pictures
// for visuals other than TrueColor with 16- or 32-bit pixels.
#include "screen/x11/x11_presentation.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <vector>

#include "screen/x11/x11_pixel_format.h"

namespace {
// Past this many rectangles to catch up on, an image takes all of the picture.
constexpr size_t kMostStaleRects = 512;
constexpr int kImages = 3;  // two shared segments, then the one in our memory
constexpr int kCoreImage = 2;

struct Image {
  XImage* image;
  XShmSegmentInfo segment;
  bool shared, busy;
  std::vector<PixelRect> stale;  // shown through another image since this one was put
  bool allStale;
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
  *i = Image{image, s, true, false, {}, true};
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
  *i = Image{image, {}, false, false, {}, true};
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
  if (state.canShare) {
    state.canShare = MakeSharedImage(&state.images[0]) && MakeSharedImage(&state.images[1]);
    if (!state.canShare) FreeImages();
  }
  return MakeCoreImage(&state.images[kCoreImage]);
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

// Brings the image up to the picture: what it missed, then this frame's rectangles.
void CatchUp(Image* i, const X11Picture& p, const PixelRect* rects, size_t count) {
  if (i->allStale) {
    CopyRect(p, PixelRect{0, 0, state.width, state.height}, i->image);
  } else {
    for (const PixelRect& r : i->stale) CopyRect(p, r, i->image);
    for (size_t k = 0; k < count; ++k) CopyRect(p, rects[k], i->image);
  }
  i->stale.clear();
  i->allStale = false;
}

void NoteShownElsewhere(int used, const PixelRect* rects, size_t count) {
  for (int k = 0; k < kImages; ++k) {
    Image& i = state.images[k];
    if (k == used || !i.image || i.allStale) continue;
    if (i.stale.size() + count > kMostStaleRects) {
      i.allStale = true;
      i.stale.clear();
      continue;
    }
    i.stale.insert(i.stale.end(), rects, rects + count);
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
  CatchUp(&i, picture, rects, count);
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
  NoteShownElsewhere(used, rects, count);
  // Not flushed here: Xlib's flush also reads the connection, and the read of the
  // window's events that follows every frame sends the requests anyway.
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
