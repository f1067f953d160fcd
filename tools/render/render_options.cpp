// Reads the renderer's options. Numbers are decimal digits only: no sign, no
// blanks, nothing after them, and within their range.
#include "render_options.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/long_options.h"
#include "runtime/whole_number.h"

namespace {
// INT32_MAX as the limit means that any count ReadNumberOption accepts still fits when --every
// casts it to int32_t.
constexpr uint64_t kLargestCount = INT32_MAX;

// Splits at the first 'x' or 'X'. Both sides must be read by ReadWholeNumber within
// kLargestDisplaySide, and neither may be zero. For example, "640X480" gives 640 and 480, "0x480"
// fails on w < 1, and "640x480x2" fails because its second part is "480x2".
bool ParseSize(std::string_view text, int32_t* width, int32_t* height) {
  size_t cross = text.find_first_of("xX");
  if (cross == std::string_view::npos) return false;
  uint64_t w = 0, h = 0;
  if (!ReadWholeNumber(text.substr(0, cross), kLargestDisplaySide, &w) ||
      !ReadWholeNumber(text.substr(cross + 1), kLargestDisplaySide, &h) || w < 1 || h < 1) {
    return false;
  }
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

// Compares the last ending.size() characters, folding only ASCII 'A' to 'Z' in the text to lower
// case. The ending is compared as given, so it must be lower case: "PIC.PNG" matches ".png", but
// an ending of ".PNG" would never match.
bool EndsWithNoCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  std::string_view tail = text.substr(text.size() - ending.size());
  for (size_t k = 0; k < ending.size(); ++k) {
    char c = tail[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[k]) return false;
  }
  return true;
}

// The option names listed here are the only ones that reach ApplyValue. ApplyValue treats any name
// that its other branches miss as --frames-dir. A new valued option therefore needs both an entry
// here and its own branch there.
bool TakesValue(std::string_view name) {
  return name == "--size" || name == "--seed" || name == "--frames" || name == "--screen" ||
         name == "--sprite" || name == "--frames-dir" || name == "--every" || name == "--format";
}

// Stores one option's value into *o, or returns false with the reason in *error.
bool ApplyValue(std::string_view name, std::string_view value, RenderOptions* o,
                std::string* error) {
  uint64_t number = 0;
  if (name == "--size") {
    if (!ParseSize(value, &o->width, &o->height)) {
      return FailWith(
          error, "--size: expected WIDTHxHEIGHT, each from 1 to 16384, not " + QuotedText(value));
    }
  } else if (name == "--seed") {
    if (!ReadSeedOption(value, &o->seed, error)) return false;
    // seeded records that a seed was given, so an explicit --seed 0 is not taken for the default.
    o->seeded = true;
  } else if (name == "--frames") {
    if (!ReadFramesOption(value, &o->frames, error)) return false;
  } else if (name == "--every") {
    if (!ReadNumberOption(name, value, 1, kLargestCount, &number, error)) return false;
    o->every = static_cast<int32_t>(number);
  } else if (name == "--screen" || name == "--sprite") {
    // An empty file name is refused here, before any format check.
    if (value.empty()) return FailWith(error, std::string(name) + ": expected a file, not ''");
    (name == "--screen" ? o->screenFile : o->spriteFile) = value;
  } else if (name == "--format") {
    // The match is case-sensitive, so "PNG" is rejected, unlike the file-name endings that
    // PictureFormatOf reads.
    o->format = value == "png"   ? PictureFormat::Png
                : value == "ppm" ? PictureFormat::Ppm
                                 : PictureFormat::Unknown;
    if (o->format == PictureFormat::Unknown) {
      return FailWith(error, "--format: expected png or ppm, not " + QuotedText(value));
    }
  } else {  // --frames-dir
    if (value.empty()) return FailWith(error, "--frames-dir: expected a folder, not ''");
    o->framesDir = value;
  }
  return true;
}
}  // namespace

// Builds the options in a local copy and moves it into *options only at the end. On any error,
// *options is left untouched.
bool ParseRenderOptions(const std::vector<std::string>& arguments, RenderOptions* options,
                        std::string* error) {
  RenderOptions o;
  bool everyGiven = false;
  for (size_t k = 0; k < arguments.size(); ++k) {
    std::string_view argument = arguments[k];
    // Everything after "--" goes to the saver unread, even arguments that begin with '-'. Options
    // after it are not parsed.
    if (argument == "--") {
      o.parameters.assign(arguments.begin() + static_cast<std::ptrdiff_t>(k) + 1, arguments.end());
      break;
    }
    if (argument == "--settings") {
      o.settings = true;
    } else if (argument == "--help" || argument == "-h" || argument == "-help") {
      o.help = true;
    } else if (argument == "--version") {
      o.version = true;
    } else {
      // Any other argument must name an option that takes a value. A leftover that starts with '-'
      // is reported as an unknown option, and anything else as a stray argument.
      std::string_view name = OptionName(argument);
      if (!TakesValue(name)) {
        if (argument.substr(0, 1) == "-") {
          return FailWith(error, "unknown option " + QuotedText(argument) + " (see --help)");
        }
        return FailWith(error, "unexpected argument " + QuotedText(argument) +
                                   "; the saver's parameters go after '--'");
      }
      std::string_view value;
      // k is passed by address, so TakeOptionValue may move the loop past the argument it
      // consumed.
      if (!TakeOptionValue(arguments, &k, &value, error)) return false;
      if (!ApplyValue(name, value, &o, error)) return false;
      // everyGiven is kept separately rather than inferred from o.every, because o.every holds a
      // default even when --every is absent.
      everyGiven = everyGiven || name == "--every";
    }
  }
  // This check runs after the loop, so --every and --frames-dir may come in either order.
  if (everyGiven && o.framesDir.empty()) return FailWith(error, "--every needs --frames-dir");
  // Extensions are checked after every option is read, so a --format given after --screen still
  // counts. For example, "--screen /dev/stdout --format ppm" passes, and without --format it fails
  // here.
  for (const auto& [name, path] :
       {std::pair{"--screen", &o.screenFile}, {"--sprite", &o.spriteFile}}) {
    if (!path->empty() && PictureFormatFor(o, *path) == PictureFormat::Unknown) {
      return FailWith(error, std::string(name) +
                                 ": the file name must end in .png or .ppm, or --format must "
                                 "say which, not " +
                                 QuotedText(*path));
    }
  }
  *options = std::move(o);
  return true;
}

// Looks only at the name's ending, ignoring case, and returns Unknown for any other name,
// including "".
PictureFormat PictureFormatOf(const std::string& path) {
  if (EndsWithNoCase(path, ".png")) return PictureFormat::Png;
  if (EndsWithNoCase(path, ".ppm")) return PictureFormat::Ppm;
  return PictureFormat::Unknown;
}

// A .png or .ppm ending wins over --format. For example, "out.png" with --format ppm gives Png,
// and only an unrecognised name falls back to options.format.
PictureFormat PictureFormatFor(const RenderOptions& options, const std::string& path) {
  const PictureFormat named = PictureFormatOf(path);
  return named != PictureFormat::Unknown ? named : options.format;
}

// The limits and defaults in this text are written out by hand. The messages in ApplyValue and
// ParseSize repeat some of them, so a change to a range needs to reach both.
std::string RenderUsage() {
  return "Usage: vennark-render [--size WxH] [--seed N] [--frames N] [--screen FILE]\n"
         "                      [--sprite FILE] [--format png|ppm]\n"
         "                      [--frames-dir DIR --every K] [--settings]\n"
         "                      [-h | -help | --help] [--version] [-- PARAMETERS...]\n"
         "\n"
         "Runs the saver without a display, on a virtual clock (pauses are not waited\n"
         "for), and writes its pictures.\n"
         "\n"
         "  --size WxH        size of the primary display (default 1280x720, at most\n"
         "                    16384x16384)\n"
         "  --seed N          seed of the random generator, 0 to 4294967295 (default:\n"
         "                    the saver seeds itself from its thread id and the time)\n"
         "  --frames N        frames to render (default: one ring sequence, half the\n"
         "                    display's diagonal; 0 keeps the state after set-up); the\n"
         "                    last frame sees Escape held\n"
         "  --screen FILE     write the final screen picture (.png or .ppm)\n"
         "  --sprite FILE     write the final sprite, the picture the screen fades\n"
         "                    towards (.png or .ppm)\n"
         "  --format png|ppm  the format of a --screen or --sprite name that does not\n"
         "                    end in .png or .ppm, such as /dev/stdout\n"
         "  --frames-dir DIR  write every K-th screen frame as DIR/frame-000001.png, ...\n"
         "  --every K         with --frames-dir: every K-th frame (default 1)\n"
         "  --settings        print frame_delay=N and ring_count=N for the parameters\n"
         "                    and the size, then stop\n"
         "  -h, -help, --help show this text\n"
         "  --version         show the version\n"
         "  -- PARAMETERS     the saver's own command-line parameters, e.g. -delay=20;\n"
         "                    a -delay outside 0 to 127 keeps only its lowest 8 bits\n"
         "                    (the value modulo 256), and 128 to 255 become 0:\n"
         "                    -delay=300 is 44, -delay=500 is 0\n"
         "\n"
         "Files: a picture replaces its file whole, keeping its mode (set-ID bits\n"
         "too) and the extended attributes and ACLs the file system lets be copied,\n"
         "or leaves it as it was; a symbolic link is replaced, not written through.\n"
         "A file with several names is rewritten in place, and where that fails part\n"
         "way the message says so and names the kept file with the whole picture. A\n"
         "file you could not open for writing is refused. A device or a FIFO is\n"
         "written into as it is (a FIFO needs a reader within 2 seconds; a device,\n"
         "no other user's link on the way); /dev/stdout, /dev/fd/N,\n"
         "/proc/self/fd/N (or a link to one) into that open file at its position, as\n"
         "a shell's redirection would: give --format. A terminal is refused. Another\n"
         "user's symbolic link in a sticky folder anyone may write (/tmp) is not\n"
         "followed. Two outputs that name the same file are refused.\n"
         "\n"
         "Memory: about 19 bytes a pixel of the display, whatever the number of\n"
         "frames: the screen and what it last showed (8), the sprite (4) and its copy\n"
         "for drawing (4), and the one picture being written (3). 1280x720 takes\n"
         "17 MiB, 8192x8192 1216 MiB, 16384x16384 4864 MiB.\n"
         "\n"
         "Exit codes:\n"
         "  0      done; also --help, --version and --settings\n"
         "  1      what the environment refuses: a picture that cannot be written, not\n"
         "         memory enough for the size\n"
         "  2      what was typed wrong: an unknown option, a malformed value (--seed\n"
         "         abc), two outputs that name the same file\n"
         "  128+N  ended by signal N (SIGTERM 143, SIGINT 130): after removing its\n"
         "         temporary file the program dies by that signal\n";
}
