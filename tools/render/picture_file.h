// Pictures the renderer writes: 8-bit RGB, rows top first, as PNG or binary PPM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes
};

// Writes the picture in the format its name asks for. The bytes go to a new
// file beside it first, which then replaces the target, so a failed write or
// an ending signal leaves no partial picture. A file that is replaced keeps
// its permission bits; a symbolic link is written through to the file it
// names, and a file with several hard links is rewritten in place, so that
// all its names show the new picture: its space is reserved before the copy,
// which no ending signal interrupts, so it holds the old picture or the new
// one. A device or a FIFO is written into as it is, never replaced; a socket
// is refused. On failure returns false with a one-line reason.
bool WritePictureFile(const std::string& path, const Picture& picture, std::string* error);

// Tells whether a picture could be placed at path (its folder takes a new
// file and the name is not a folder), without leaving anything there.
bool CheckPictureFile(const std::string& path, std::string* error);
