#!/usr/bin/env python3
"""Compares two binary PPM pictures (maxval 255) byte for byte.

  compare_pictures.py A.ppm B.ppm

Prints how many pixels differ, the largest difference of a colour channel and
where the first differing pixel is; exit code 0 when the pictures are equal,
1 when they differ in size or in any byte.
"""
import sys

from x11_tools import read_ppm


def compare(first, second):
    w1, h1, p1 = read_ppm(first)
    w2, h2, p2 = read_ppm(second)
    if (w1, h1) != (w2, h2):
        print("sizes differ: %dx%d and %dx%d" % (w1, h1, w2, h2))
        return 1
    if p1 == p2:
        print("0 of %d pixels differ" % (w1 * h1))
        return 0
    differing = 0
    largest = 0
    first_at = None
    for i in range(0, len(p1), 3):
        if p1[i:i + 3] != p2[i:i + 3]:
            differing += 1
            if first_at is None:
                first_at = i // 3
            largest = max(largest, abs(p1[i] - p2[i]), abs(p1[i + 1] - p2[i + 1]),
                          abs(p1[i + 2] - p2[i + 2]))
    print("%d of %d pixels differ, the largest difference %d (of 255), the first at %d,%d"
          % (differing, w1 * h1, largest, first_at % w1, first_at // w1))
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(compare(sys.argv[1], sys.argv[2]))
