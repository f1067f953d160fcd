// Binds the presentation of the memory picture to Xlib and MIT-SHM. A frame's
// changed rectangles are packed one after the other into a shared segment, so
// that the program keeps no copy of the window's pixels and the server reads
// only what changed, in lines written once. The two segments, used in turn, are
// each a byte per window pixel: a frame's changes fit many times over; what
// does not fit (the whole window after an exposure) goes out as core images in
// bands, straight from the picture where its pixels are the window's. Not
// provided: visuals other than TrueColor and DirectColor with 16- or 32-bit
// pixels, and 24-bit pixels packed in three bytes.
#include "x11/x11_presentation.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "x11/x11_pixel_format.h"
#include "x11/x11_visual.h"

namespace {
constexpr int kSegments = 2;
constexpr size_t kMinimumSegmentBytes = size_t{1} << 20;
// A core image goes out in bands of about this many bytes, so that neither
// side holds a whole window of it at once.
constexpr size_t kBandBytes = size_t{256} << 10;
constexpr size_t kPackAlignment = 64;  // each rectangle starts on a cache line

struct Segment {
  XShmSegmentInfo info;
  XImage* header;  // reshaped for each rectangle put from the segment
  size_t bytes;
  bool attached, busy;
};
}  // namespace

struct X11Presentation {
  Display* display;
  Window window;
  GC gc;
  Visual* visual;
  int depth;
  int scanlinePad;            // bits, of the server's images
  bool mostSignificantFirst;  // the images' byte order
  X11PixelFormat format;
  bool canShare;
  int completionType;
  int32_t width, height;  // of the window the segments were made for
  Segment segments[kSegments];
  int nextSegment;
  std::vector<uint8_t> band;  // a core image's band in the window's pixels
};

namespace {
// Xlib's error handler has no data pointer: it notes the refusal of the one
// attach under way, which is waited for at once.
bool attachFailed = false;

int NoteAttachError(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

// Bytes of a row of `width` pixels in the server's images.
size_t RowBytes(const X11Presentation& p, int32_t width) {
  const size_t bits = static_cast<size_t>(width) * p.format.bytesPerPixel * 8;
  const size_t pad = static_cast<size_t>(p.scanlinePad);
  return (bits + pad - 1) / pad * pad / 8;
}

void FreeSegment(X11Presentation* p, Segment* s) {
  if (s->header) {
    s->header->data = nullptr;
    XDestroyImage(s->header);
  }
  if (s->attached) XShmDetach(p->display, &s->info);
  if (s->info.shmaddr) shmdt(s->info.shmaddr);
  *s = Segment{};
}

void FreeSegments(X11Presentation* p) {
  for (Segment& s : p->segments) FreeSegment(p, &s);
}

// A segment of `bytes` attached by the server, or false (and nothing kept)
// where the server cannot attach it (a display on another machine). Its pages
// take memory only once written.
bool MakeSegment(X11Presentation* p, Segment* s, size_t bytes) {
  *s = Segment{};
  s->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s->info.shmid < 0) return false;
  void* at = shmat(s->info.shmid, nullptr, 0);
  shmctl(s->info.shmid, IPC_RMID, nullptr);  // gone once both sides let go
  if (at == reinterpret_cast<void*>(-1)) return false;
  s->info.shmaddr = static_cast<char*>(at);
  s->info.readOnly = False;
  s->bytes = bytes;
  // Once, when the segments are made: whether the server could attach is known
  // only from its answer.
  attachFailed = false;
  XErrorHandler previous = XSetErrorHandler(NoteAttachError);
  s->attached = XShmAttach(p->display, &s->info) && (XSync(p->display, False), !attachFailed);
  XSetErrorHandler(previous);
  if (s->attached) {
    s->header = XShmCreateImage(p->display, p->visual, static_cast<unsigned>(p->depth), ZPixmap,
                                s->info.shmaddr, &s->info, 1, 1);
  }
  if (!s->header) {
    FreeSegment(p, s);
    return false;
  }
  return true;
}

// Segments for a window of this size; the first time they are tried at all.
void MakeSegments(X11Presentation* p, int32_t width, int32_t height) {
  FreeSegments(p);
  p->width = width;
  p->height = height;
  p->nextSegment = 0;
  if (!p->canShare) return;
  const size_t bytes =
      std::max(kMinimumSegmentBytes, static_cast<size_t>(width) * static_cast<size_t>(height));
  for (Segment& s : p->segments) {
    if (!MakeSegment(p, &s, bytes)) {
      p->canShare = false;
      FreeSegments(p);
      return;
    }
  }
}

// The segment to write into now: the one not used last if its completion event
// has come, else the other one if that is free; null when both are still busy.
Segment* SegmentToWrite(X11Presentation* p) {
  if (!p->canShare) return nullptr;
  for (int tries = 0; tries < kSegments; ++tries) {
    Segment& s = p->segments[(p->nextSegment + tries) % kSegments];
    if (s.header && !s.busy) return &s;
  }
  return nullptr;
}

// Converts the picture's part under rect (window coordinates, inside the
// picture) into rows `pitch` bytes apart at `to`.
void ConvertRect(const X11Presentation& p, const X11Picture& picture, const PixelRect& rect,
                 uint8_t* to, size_t pitch) {
  for (int32_t y = 0; y < rect.h; ++y) {
    const uint8_t* from = picture.pixels +
                          static_cast<size_t>(rect.y + y - picture.dy) * picture.pitch +
                          static_cast<size_t>(rect.x - picture.dx) * 4;
    ConvertToX11Pixels(p.format, from, to + static_cast<size_t>(y) * pitch, rect.w);
  }
}

// rows rows of width pixels from (x, y) as one core image: straight from the
// picture where its pixels are the window's, else from the band they were
// converted into.
bool PutRows(X11Presentation* p, const X11Picture& picture, bool direct, int32_t x, int32_t y,
             int32_t width, int32_t rows) {
  char* data;
  int32_t imageWidth, sourceX;
  int bytesPerLine;
  if (direct) {
    data = const_cast<char*>(reinterpret_cast<const char*>(
        picture.pixels + static_cast<size_t>(y - picture.dy) * picture.pitch));
    imageWidth = picture.width;
    sourceX = x - picture.dx;
    bytesPerLine = static_cast<int>(picture.pitch);
  } else {
    data = reinterpret_cast<char*>(p->band.data());
    imageWidth = width;
    sourceX = 0;
    bytesPerLine = static_cast<int>(RowBytes(*p, width));
  }
  XImage* image = XCreateImage(p->display, p->visual, static_cast<unsigned>(p->depth), ZPixmap, 0,
                               data, static_cast<unsigned>(imageWidth), static_cast<unsigned>(rows),
                               p->scanlinePad, bytesPerLine);
  if (!image) return false;
  XPutImage(p->display, p->window, p->gc, image, sourceX, 0, x, y, static_cast<unsigned>(width),
            static_cast<unsigned>(rows));
  image->data = nullptr;
  XDestroyImage(image);
  return true;
}

// A row of one pixel value: its bytes equal themselves a pixel further on.
bool IsOneColour(const uint8_t* row, int32_t pixels, int bytes) {
  return pixels < 2 || std::memcmp(row, row + bytes, static_cast<size_t>(pixels - 1) * bytes) == 0;
}

// The value of the window's pixel whose bytes (in the image's byte order) are at `at`.
unsigned long PixelValue(const X11Presentation& p, const uint8_t* at) {
  const int bytes = p.format.bytesPerPixel;
  unsigned long value = 0;
  for (int k = 0; k < bytes; ++k)
    value = value << 8 | at[p.mostSignificantFirst ? k : bytes - 1 - k];
  return p.depth < 32 ? value & ((1ul << p.depth) - 1) : value;
}

// Puts rect as core images in bands of rows. Runs of rows of one colour (all of
// a window that was cleared, in the first frame) are filled instead, so that
// the server neither reads nor copies their pixels.
bool PutCore(X11Presentation* p, const X11Picture& picture, const PixelRect& rect) {
  const size_t rowBytes = RowBytes(*p, rect.w);
  const int32_t bandRows =
      static_cast<int32_t>(std::max<size_t>(1, kBandBytes / std::max<size_t>(rowBytes, 1)));
  const bool direct = p->format.sameAsPicture && picture.pitch % 4 == 0;
  if (!direct) p->band.resize(rowBytes * static_cast<size_t>(bandRows));
  bool shown = true;
  int32_t putFrom = rect.y, putRows = 0;    // rows waiting to be put
  int32_t fillFrom = rect.y, fillRows = 0;  // rows of fillValue waiting to be filled
  unsigned long fillValue = 0;
  const auto put = [&] {
    if (putRows > 0) shown = PutRows(p, picture, direct, rect.x, putFrom, rect.w, putRows) && shown;
    putRows = 0;
  };
  const auto fill = [&] {
    if (fillRows > 0) {
      XSetForeground(p->display, p->gc, fillValue);
      XFillRectangle(p->display, p->window, p->gc, rect.x, fillFrom, static_cast<unsigned>(rect.w),
                     static_cast<unsigned>(fillRows));
    }
    fillRows = 0;
  };
  for (int32_t y = rect.y; y < rect.y + rect.h; ++y) {
    const uint8_t* from = picture.pixels + static_cast<size_t>(y - picture.dy) * picture.pitch +
                          static_cast<size_t>(rect.x - picture.dx) * 4;
    const uint8_t* row = from;
    if (!direct) {
      uint8_t* slot = p->band.data() + static_cast<size_t>(putRows) * rowBytes;
      ConvertToX11Pixels(p->format, from, slot, rect.w);
      row = slot;
    }
    if (IsOneColour(row, rect.w, p->format.bytesPerPixel)) {
      const unsigned long value = PixelValue(*p, row);
      put();
      if (fillRows > 0 && value != fillValue) fill();
      if (fillRows == 0) {
        fillFrom = y;
        fillValue = value;
      }
      ++fillRows;
    } else {
      fill();
      if (putRows == 0) putFrom = y;
      if (++putRows == bandRows) put();
    }
  }
  put();
  fill();
  return shown;
}
}  // namespace

X11Presentation* StartX11Presentation(void* display, unsigned long window, void* visual,
                                      int depth) {
  auto* d = static_cast<Display*>(display);
  int scanlinePad = 32;
  auto* v = static_cast<Visual*>(visual);
  const X11VisualDescription description = DescribeX11Visual(d, v, depth, &scanlinePad);
  auto* p = new (std::nothrow) X11Presentation{};
  if (!p) return nullptr;
  if (!DescribeX11PixelFormat(description, &p->format)) {
    delete p;
    return nullptr;
  }
  p->display = d;
  p->window = window;
  p->visual = v;
  p->depth = depth;
  p->scanlinePad = scanlinePad;
  p->mostSignificantFirst = description.mostSignificantFirst;
  p->gc = XCreateGC(d, window, 0, nullptr);
  if (!p->gc) {
    delete p;
    return nullptr;
  }
  p->canShare = XShmQueryExtension(d);
  p->completionType = XShmGetEventBase(d) + ShmCompletion;
  return p;
}

void EndX11Presentation(X11Presentation* p) {
  if (!p) return;
  FreeSegments(p);
  XFreeGC(p->display, p->gc);
  delete p;
}

bool ShowX11Rects(X11Presentation* p, const X11Picture& picture, int32_t width, int32_t height,
                  const PixelRect* rects, size_t count) {
  if (!p || width <= 0 || height <= 0) return false;
  if (width != p->width || height != p->height) MakeSegments(p, width, height);
  if (count == 0) return true;
  const PixelRect inPicture{picture.dx, picture.dy, picture.width, picture.height};
  Segment* s = SegmentToWrite(p);
  size_t used = 0;
  int lastShared = -1;  // the last rectangle put from the segment asks for a completion event
  for (size_t k = 0; s && k < count; ++k) {
    PixelRect r;
    if (!IntersectPixelRects(rects[k], inPicture, &r)) continue;
    const size_t bytes = RowBytes(*p, r.w) * static_cast<size_t>(r.h);
    if (used + bytes > s->bytes) continue;
    lastShared = static_cast<int>(k);
    used += (bytes + kPackAlignment - 1) / kPackAlignment * kPackAlignment;
  }
  used = 0;
  bool shown = true;
  for (size_t k = 0; k < count; ++k) {
    PixelRect r;
    if (!IntersectPixelRects(rects[k], inPicture, &r)) continue;
    const size_t pitch = RowBytes(*p, r.w);
    const size_t bytes = pitch * static_cast<size_t>(r.h);
    if (s && used + bytes <= s->bytes) {
      auto* to = reinterpret_cast<uint8_t*>(s->info.shmaddr) + used;
      ConvertRect(*p, picture, r, to, pitch);
      XImage* header = s->header;
      header->data = reinterpret_cast<char*>(to);
      header->width = r.w;
      header->height = r.h;
      header->bytes_per_line = static_cast<int>(pitch);
      XShmPutImage(p->display, p->window, p->gc, header, 0, 0, r.x, r.y, static_cast<unsigned>(r.w),
                   static_cast<unsigned>(r.h), static_cast<int>(k) == lastShared);
      used += (bytes + kPackAlignment - 1) / kPackAlignment * kPackAlignment;
    } else {
      shown = PutCore(p, picture, r) && shown;
    }
  }
  if (s && lastShared >= 0) {
    s->busy = true;
    p->nextSegment = static_cast<int>((s - p->segments + 1) % kSegments);
  }
  // Sent now, so that the picture is on its way when Present returns (a flush
  // writes; it waits for nothing).
  XFlush(p->display);
  return shown;
}

void NoteX11Event(X11Presentation* p, const void* xEvent) {
  const auto* event = static_cast<const XEvent*>(xEvent);
  if (!p || !p->canShare || event->type != p->completionType) return;
  const auto* done = reinterpret_cast<const XShmCompletionEvent*>(event);
  if (done->drawable != p->window) return;
  for (Segment& s : p->segments) {
    if (s.header && s.info.shmseg == done->shmseg) s.busy = false;
  }
}
