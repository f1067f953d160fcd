// The renderer's command line: what to render and where the pictures go.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/long_options.h"  // QuotedText

constexpr int32_t kLargestDisplaySide = 16384;

enum class PictureFormat { Unknown, Png, Ppm };

struct RenderOptions {
  int32_t width = 1280;  // the primary display
  int32_t height = 720;
  bool seeded = false;  // false: the saver seeds itself from the clock
  uint32_t seed = 0;
  int64_t frames = -1;  // -1: one ring sequence
  std::string screenFile;
  std::string spriteFile;
  std::string framesDir;
  // --format: for a --screen or --sprite name that does not end in .png or
  // .ppm, such as /dev/stdout
  PictureFormat format = PictureFormat::Unknown;
  int32_t every = 1;
  bool settings = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> parameters;  // the saver's own, after "--"
};

// Reads the arguments after the program's name. On a usage fault returns false
// with a one-line message in *error.
bool ParseRenderOptions(const std::vector<std::string>& arguments, RenderOptions* options,
                        std::string* error);

// The format a picture file's name asks for, by its ending (any letter case).
PictureFormat PictureFormatOf(const std::string& path);
// The format a --screen or --sprite name is written in: its ending's, else --format's.
PictureFormat PictureFormatFor(const RenderOptions& options, const std::string& path);

std::string RenderUsage();
