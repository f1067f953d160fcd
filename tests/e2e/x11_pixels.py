#!/usr/bin/env python3
"""Reads a window's pixels as the X server holds them, in its own visual's
format, with nothing beyond python3 and libX11.

  x11_pixels.py compare WINDOW_ID PICTURE.ppm
      compares the window with the picture brought to the window's format: each
      8-bit channel cut to the visual's narrower channel (its top bits), or
      widened by repeating its top bits (10-bit channels at depth 30); prints
      "N of M pixels differ" and where the first one is; exit code 0 when none
      does, 1 otherwise
  x11_pixels.py lit WINDOW_ID
      prints the window's size, its depth, how many of its pixels are not black
      and in how many colours
"""
import ctypes
import sys

from x11_tools import open_display, read_ppm


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


def read_window(window_id):
    """width, height, depth, the masks (red, green, blue) and the pixel values, row by row."""
    x11, display = open_display("x11_pixels")
    root = ctypes.c_ulong()
    x = ctypes.c_int()
    y = ctypes.c_int()
    width = ctypes.c_uint()
    height = ctypes.c_uint()
    border = ctypes.c_uint()
    depth = ctypes.c_uint()
    x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    if not x11.XGetGeometry(display, window_id, ctypes.byref(root), ctypes.byref(x),
                            ctypes.byref(y), ctypes.byref(width), ctypes.byref(height),
                            ctypes.byref(border), ctypes.byref(depth)):
        sys.exit("x11_pixels: no window 0x%x" % window_id)
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    image = x11.XGetImage(display, window_id, 0, 0, width.value, height.value,
                          0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
    if not image:
        sys.exit("x11_pixels: cannot read window 0x%x" % window_id)
    i = image.contents
    bytes_per_pixel = i.bits_per_pixel // 8
    if bytes_per_pixel not in (2, 4):
        sys.exit("x11_pixels: %d bits per pixel are not read here" % i.bits_per_pixel)
    raw = ctypes.string_at(i.data, i.bytes_per_line * i.height)
    order = "big" if i.byte_order == 1 else "little"
    values = []
    for row in range(i.height):
        line = raw[row * i.bytes_per_line:row * i.bytes_per_line + i.width * bytes_per_pixel]
        values.extend(int.from_bytes(line[k:k + bytes_per_pixel], order)
                      for k in range(0, len(line), bytes_per_pixel))
    masks = (i.red_mask, i.green_mask, i.blue_mask)
    result = (i.width, i.height, i.depth, masks, values)
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay(display)
    return result


def channel_level(level, mask):
    """An 8-bit level as the channel of this mask holds it."""
    shift = (mask & -mask).bit_length() - 1
    bits = bin(mask).count("1")
    if bits <= 8:
        value = level >> (8 - bits)
    else:
        value = 0
        filled = 0
        while filled < bits:
            value = (value << 8) | level
            filled += 8
        value >>= filled - bits
    return value << shift


def compare(window_id, picture):
    width, height, depth, masks, values = read_window(window_id)
    pw, ph, pixels = read_ppm(picture)
    if (pw, ph) != (width, height):
        print("sizes differ: window %dx%d, picture %dx%d" % (width, height, pw, ph))
        return 1
    used = masks[0] | masks[1] | masks[2]
    differing = 0
    first = None
    for k, value in enumerate(values):
        r, g, b = pixels[3 * k], pixels[3 * k + 1], pixels[3 * k + 2]
        wanted = (channel_level(r, masks[0]) | channel_level(g, masks[1]) |
                  channel_level(b, masks[2]))
        if value & used != wanted:
            differing += 1
            if first is None:
                first = (k % width, k // width, value & used, wanted)
    verdict = "%d of %d pixels differ (depth %d)" % (differing, width * height, depth)
    if first:
        verdict += ", the first at %d,%d: 0x%x where 0x%x was wanted" % first
    print(verdict)
    return 1 if differing else 0


def lit(window_id):
    width, height, depth, masks, values = read_window(window_id)
    used = masks[0] | masks[1] | masks[2]
    lit = [v & used for v in values if v & used]
    print("%dx%d depth %d: %d pixels not black, %d colours" %
          (width, height, depth, len(lit), len(set(lit))))
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "compare":
        sys.exit(compare(int(sys.argv[2], 0), sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[1] == "lit":
        sys.exit(lit(int(sys.argv[2], 0)))
    sys.exit(__doc__)
