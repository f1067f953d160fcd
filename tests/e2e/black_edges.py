#!/usr/bin/env python3
"""How many all-black columns and rows a binary PPM picture has at its edges.

  black_edges.py PICTURE.ppm

Prints "left right top bottom": the black columns at the left and the right
edge and the black rows at the top and the bottom (a black picture counts its
whole width and height on every side).
"""
import sys

from x11_tools import read_ppm


def black_run(count, is_black):
    n = 0
    while n < count and is_black(n):
        n += 1
    return n


def edges(path):
    width, height, pixels = read_ppm(path)
    stride = width * 3
    black_row = bytes(stride)

    def row_black(y):
        return pixels[y * stride:(y + 1) * stride] == black_row

    def column_black(x):
        return not any(pixels[y * stride + x * 3:y * stride + x * 3 + 3] != b"\0\0\0"
                       for y in range(height))

    return (black_run(width, column_black), black_run(width, lambda i: column_black(width - 1 - i)),
            black_run(height, row_black), black_run(height, lambda i: row_black(height - 1 - i)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print(*edges(sys.argv[1]))
