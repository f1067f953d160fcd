// Drives the saver frame by frame on the headless bindings: the process steps
// of the real program around set-up, frames and tear-down, with Escape
// scripted into the last frame's keyboard sample.
#include "render_run.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "runtime/memory/virtual_clock.h"
#include "saver/command_line.h"
#include "saver/memory/headless_bindings.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "saver/settings.h"
#include "saver_pictures.h"
#include "screen/memory/memory_device.h"

namespace {
// The memory device's back buffer and the picture it last presented; the sprite's texels.
constexpr int32_t kScreenBytesPerPixel = 8;
constexpr int32_t kSpriteBytesPerPixel = 4;

struct Progress {
  bool shown;        // standard error is a terminal
  bool printed;      // a progress line is on it
  uint64_t started;  // milliseconds of the real clock
  uint64_t lastPrinted;
};

// Long renders only: nothing is printed during the first half second.
constexpr uint64_t kQuietMilliseconds = 500;
constexpr uint64_t kProgressInterval = 200;

uint64_t RealMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void ShowProgress(Progress* p, int64_t frame, int64_t frames) {
  if (!p->shown) return;
  uint64_t now = RealMilliseconds();
  if (now - p->started < kQuietMilliseconds || now - p->lastPrinted < kProgressInterval) return;
  p->lastPrinted = now;
  p->printed = true;
  std::fprintf(stderr, "\rvennark-render: frame %lld of %lld (%lld%%)",
               static_cast<long long>(frame), static_cast<long long>(frames),
               static_cast<long long>(frame * 100 / frames));
  std::fflush(stderr);
}

void EndProgress(const Progress& p) {
  if (p.printed) std::fputs("\r\033[K", stderr);
}

std::string FrameFileName(const std::string& folder, int64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(number));
  return folder + name;
}

// The number of the frame file that name in the frames folder is, or 0.
int64_t FrameNumber(const std::string& name) {
  if (name.size() < 16 || name.compare(0, 6, "frame-") != 0) return 0;
  int64_t number = 0;
  for (size_t k = 6; k < name.size() - 4 && number < INT32_MAX; ++k) {
    if (name[k] < '0' || name[k] > '9') return 0;
    number = number * 10 + (name[k] - '0');
  }
  return "/" + name == FrameFileName("", number) ? number : 0;
}

// The frame file among the first `last` in the folder that is the file with
// key, or "". A file yet to be made, or a link to be replaced, is told by its
// name in the folder; a file that is there, by its own key.
std::string FrameWithKey(const std::string& folder, int64_t last, const std::string& key) {
  const std::string folderKey = FolderKey(folder);
  if (key.empty() || folderKey.empty()) return "";
  if (key.compare(0, folderKey.size() + 1, folderKey + "/") == 0) {
    const int64_t number = FrameNumber(key.substr(folderKey.size() + 1));
    return number >= 1 && number <= last ? FrameFileName(folder, number) : "";
  }
  DIR* listing = opendir(folder.c_str());
  std::string found;
  while (dirent* entry = listing ? readdir(listing) : nullptr) {
    const int64_t number = FrameNumber(entry->d_name);
    if (number < 1 || number > last) continue;
    const std::string frame = FrameFileName(folder, number);
    if (PictureFileKey(frame) == key) {
      found = frame;
      break;
    }
  }
  if (listing) closedir(listing);
  return found;
}

// Two outputs that are one file would overwrite each other: refused before
// anything is written, as a usage fault.
bool OutputsDistinct(const RenderOptions& o, int64_t frames, std::string* error) {
  const std::string screen = o.screenFile.empty() ? "" : PictureFileKey(o.screenFile);
  const std::string sprite = o.spriteFile.empty() ? "" : PictureFileKey(o.spriteFile);
  if (!screen.empty() && screen == sprite) {
    *error = "--screen " + QuotedText(o.screenFile) + " and --sprite " + QuotedText(o.spriteFile) +
             " name the same file";
    return false;
  }
  if (o.framesDir.empty()) return true;
  for (const auto& [name, path, key] :
       {std::tuple{"--screen", &o.screenFile, &screen}, {"--sprite", &o.spriteFile, &sprite}}) {
    const std::string frame = FrameWithKey(o.framesDir, frames / o.every, *key);
    if (!frame.empty()) {
      *error = std::string(name) + " " + QuotedText(*path) + " and the frame " + QuotedText(frame) +
               " of --frames-dir name the same file";
      return false;
    }
  }
  return true;
}

// Fails before any frame is rendered when an output could not be placed.
// The frames folder comes first, since the other outputs may lie in it; *made
// says whether it was made.
bool CheckOutputs(const RenderOptions& o, bool* made, std::string* error) {
  *made = false;
  if (!o.framesDir.empty() && (!MakePictureFolder(o.framesDir, made, error) ||
                               !CheckPictureFile(FrameFileName(o.framesDir, 1), error))) {
    return false;
  }
  if (!o.screenFile.empty() && !CheckPictureFile(o.screenFile, error)) return false;
  return o.spriteFile.empty() || CheckPictureFile(o.spriteFile, error);
}

std::string MemoryShort(const char* what, int32_t width, int32_t height, int32_t bytesPerPixel) {
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                         static_cast<uint64_t>(bytesPerPixel);
  return "cannot allocate memory for a " + std::to_string(width) + "x" + std::to_string(height) +
         " " + what + " (" + std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB)";
}

// The saver carries on without what the device refused (the sprite's copy for
// drawing with GDI, which also blacks the sprite out), but its picture is then
// not the one asked for.
bool NothingRefused(std::string* error) {
  int32_t width = 0, height = 0;
  if (MemoryRefusals(&width, &height) == 0) return true;
  *error = MemoryShort("surface", width, height, kSpriteBytesPerPixel);
  return false;
}

// Reads one of the saver's pictures and writes it; only one is held at a time.
bool WriteSaverPicture(bool (*read)(Picture*), const std::string& path, PictureFormat format,
                       std::string* error) {
  Picture picture;
  if (!read(&picture)) {
    *error = MemoryShort("picture", picture.width, picture.height, 3);
    return false;
  }
  return WritePictureFile(path, picture, error, format);
}

// Renders the frames; false with *error once a frame file could not be written.
bool RenderFrames(const RenderOptions& o, int64_t frames, SaverSession* session, bool showProgress,
                  std::string* error) {
  Progress progress{showProgress, false, RealMilliseconds(), 0};
  int64_t written = 0;
  bool ok = true;
  for (int64_t frame = 1; frame <= frames && ok; ++frame) {
    bool going = RunSaverFrame(session);
    if (!o.framesDir.empty() && frame % o.every == 0) {
      ok = WriteSaverPicture(ReadScreenPicture, FrameFileName(o.framesDir, ++written),
                             PictureFormat::Png, error);
    }
    ShowProgress(&progress, frame, frames);
    if (!going) break;
  }
  EndProgress(progress);
  return ok;
}

// Renders the frames and writes the pictures, once the outputs were checked.
int RenderInto(const RenderOptions& o, int64_t frames, bool showProgress, std::string* error) {
  InstallHeadlessBindings(o.width, o.height, frames);
  if (!o.seeded) {
    // The saver seeds itself from its thread id and the tick count, as it does
    // on a real clock: a different picture on every run.
    SetVirtualTime(static_cast<uint32_t>(RealMilliseconds()));
    SetVirtualThreadId(static_cast<uint32_t>(gettid()));
  }
  // The real program's start and end steps, around the saver.
  StartProgram(o.parameters);
  SaverSession session;
  SetUpSaver(&session);
  if (o.seeded) SeedRandom(o.seed);

  // The saver lives on without a screen or a sprite; a render has nothing to show.
  bool ok = true;
  if (!HasSaverScreen()) {
    ok = false;
    *error = MemoryShort("screen", o.width, o.height, kScreenBytesPerPixel);
  } else if (!HasSaverSprite()) {
    ok = false;
    *error = MemoryShort("sprite", o.width, o.height, kSpriteBytesPerPixel);
  }
  ok = ok && NothingRefused(error) && RenderFrames(o, frames, &session, showProgress, error) &&
       NothingRefused(error);
  if (ok && !o.screenFile.empty()) {
    ok = WriteSaverPicture(ReadScreenPicture, o.screenFile, PictureFormatFor(o, o.screenFile),
                           error);
  }
  if (ok && !o.spriteFile.empty()) {
    ok = WriteSaverPicture(ReadSpritePicture, o.spriteFile, PictureFormatFor(o, o.spriteFile),
                           error);
  }
  TearDownSaver(&session);
  EndProgram();
  return ok ? kRenderDone : kRenderWriteFailed;
}
}  // namespace

std::string SettingsText(const RenderOptions& options) {
  SetProgramParameters(options.parameters);
  ReadSettingsFromParameters();
  return "frame_delay=" + std::to_string(FrameDelay) +
         "\nring_count=" + std::to_string(ComputeRingCount(options.width, options.height)) + "\n";
}

int RenderPictures(const RenderOptions& o, bool showProgress, std::string* error) {
  const int64_t frames = o.frames >= 0 ? o.frames : ComputeRingCount(o.width, o.height);
  bool made = false;
  int status = kRenderWriteFailed;
  if (CheckOutputs(o, &made, error)) {
    status = OutputsDistinct(o, frames, error) ? RenderInto(o, frames, showProgress, error)
                                               : kRenderBadUsage;
  }
  // A run that fails leaves no empty folder of its own making behind.
  if (made && status != kRenderDone) RemoveEmptyFolder(o.framesDir);
  return status;
}
