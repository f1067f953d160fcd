#!/usr/bin/env python3
"""Small X11 helpers for the end-to-end tests, with nothing beyond python3.

  x11_tools.py close WINDOW_ID     asks a window to close, as a window manager
                                   does (WM_PROTOCOLS / WM_DELETE_WINDOW)
  x11_tools.py cursor              prints "visible" or "hidden": whether the
                                   pointer's current image has any opaque pixel
  x11_tools.py colours PICTURE.ppm prints how many distinct non-black colours
                                   a binary PPM picture holds, and how many
                                   pixels are not black
  x11_tools.py commonest PICTURE.ppm prints how many pixels the commonest
                                   non-black colour takes, and how many pixels
                                   the picture has
  x11_tools.py census PICTURE.ppm  prints both lines' figures at once: colours,
                                   lit pixels, the commonest's pixels, all pixels
  x11_tools.py window W H [vroot]  makes an ordinary top-level window of that
                                   size, shows it, prints its id and keeps it
                                   until it is ended; with vroot it
                                   announces itself as the virtual root
                                   (__SWM_VROOT), as some window managers do
  x11_tools.py clear WINDOW_ID     paints a window with its background again
"""
import collections
import ctypes
import ctypes.util
import sys
import time


def open_display(program="x11_tools"):
    """libX11 and a connection to the display DISPLAY names; exits when there is none."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("%s: cannot open the display" % program)
    return x11, display


def close_window(window_id):
    x11, display = open_display()
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 12)]

    protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = window_id
    event.message_type = protocols
    event.format = 32
    event.data[0] = delete
    event.data[1] = 0  # CurrentTime
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XSendEvent(display, window_id, 0, 0, ctypes.byref(event))
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XFlush(display)
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay(display)


def cursor_state():
    xfixes = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    _, display = open_display()

    class CursorImage(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                    ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                    ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong),
                    ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                    ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        sys.exit("x11_tools: no cursor image")
    c = image.contents
    opaque = any((c.pixels[i] >> 24) & 0xFF for i in range(c.width * c.height))
    print("visible" if opaque else "hidden")


def read_ppm(path):
    """The width, height and RGB bytes of a binary PPM picture (maxval 255)."""
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":  # a comment, as xwd's converters write one
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit("%s is not a binary PPM with maxval 255" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + width * height * 3]
    if len(pixels) != width * height * 3:
        sys.exit("%s is cut short" % path)
    return width, height, pixels


def census(path):
    """The non-black colours of a picture: how many there are, how many pixels
    they cover, how many the commonest covers, and how many pixels there are."""
    _, _, pixels = read_ppm(path)
    counts = collections.Counter(zip(pixels[0::3], pixels[1::3], pixels[2::3]))
    total = len(pixels) // 3
    black = counts.pop((0, 0, 0), 0)
    return len(counts), total - black, max(counts.values(), default=0), total


def hold_window(width, height, virtual_root):
    x11, display = open_display()
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    # Grey, so that a window nobody draws in is not mistaken for black.
    window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0,
                                     width, height, 0, 0, 0x808080)
    if virtual_root:
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_void_p, ctypes.c_int]
        value = ctypes.c_ulong(window)
        xa_window = 33
        x11.XChangeProperty(display, window, x11.XInternAtom(display, b"__SWM_VROOT", 0),
                            xa_window, 32, 0, ctypes.byref(value), 1)
    x11.XMapWindow(display, window)
    x11.XSync(display, 0)
    print(hex(window), flush=True)
    while True:
        time.sleep(3600)


def clear_window(window_id):
    x11, display = open_display()
    x11.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XClearWindow(display, window_id)
    x11.XSync(display, 0)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "close":
        close_window(int(sys.argv[2], 0))
    elif len(sys.argv) == 2 and sys.argv[1] == "cursor":
        cursor_state()
    elif len(sys.argv) == 3 and sys.argv[1] == "colours":
        print(*census(sys.argv[2])[:2])
    elif len(sys.argv) == 3 and sys.argv[1] == "commonest":
        print(*census(sys.argv[2])[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "census":
        print(*census(sys.argv[2]))
    elif len(sys.argv) == 3 and sys.argv[1] == "clear":
        clear_window(int(sys.argv[2], 0))
    elif len(sys.argv) in (4, 5) and sys.argv[1] == "window":
        hold_window(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:] == ["vroot"])
    else:
        sys.exit(__doc__)
