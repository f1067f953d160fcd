// vennark-soak: the whole saver on the headless bindings for many frames, to
// show that a long run keeps its memory flat. Prints the resident set size at
// the first frame, at every tenth of the run and at the end; the leak check of
// a sanitizer build then runs at exit.
// Usage: vennark-soak [FRAMES [WIDTH HEIGHT]]   (default 100000 frames, 640 x 480)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/whole_number.h"
#include "saver/memory/headless_bindings.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "screen/memory/memory_device.h"
#include "window/memory/memory_host.h"

namespace {
// Resident set size in kB from /proc/self/status, or -1 when it cannot be read.
long ResidentKilobytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kilobytes = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) kilobytes = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return kilobytes;
}

// Digits only, as the other programs read their numbers.
bool ReadCount(const char* text, uint64_t smallest, uint64_t largest, long long* value) {
  uint64_t read = 0;
  if (!ReadWholeNumber(text, largest, &read) || read < smallest) return false;
  *value = static_cast<long long>(read);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  long long frames = 100000, width = 640, height = 480;
  if (argc > 4 || argc == 3 || (argc >= 2 && !ReadCount(argv[1], 1, 1000000000, &frames)) ||
      (argc == 4 &&
       (!ReadCount(argv[2], 1, 16384, &width) || !ReadCount(argv[3], 1, 16384, &height)))) {
    std::fprintf(stderr, "usage: vennark-soak [FRAMES [WIDTH HEIGHT]]\n");
    return 2;
  }

  InstallHeadlessBindings(static_cast<int32_t>(width), static_cast<int32_t>(height), frames);

  // The program's own start and end steps, around a saver watched frame by frame.
  StartProgram({});
  SaverSession session;
  SetUpSaver(&session);

  long long ran = 0;
  long firstKilobytes = -1, largestKilobytes = 0;
  const long long tenth = frames >= 10 ? frames / 10 : 1;
  std::printf("soak: %lld frames at %lld x %lld\n", frames, width, height);
  bool going = true;
  while (going && ran < frames) {
    going = RunSaverFrame(&session);
    ++ran;
    const long kilobytes = ResidentKilobytes();
    if (kilobytes > largestKilobytes) largestKilobytes = kilobytes;
    if (ran == 1) {
      firstKilobytes = kilobytes;
      std::printf("soak: frame %lld: resident %ld kB\n", ran, kilobytes);
    } else if (ran % tenth == 0) {
      std::printf("soak: frame %lld: resident %ld kB\n", ran, kilobytes);
    }
    std::fflush(stdout);
  }
  const int32_t presents = MemoryPresentCount();
  TearDownSaver(&session);
  EndProgram();
  ResetMemoryHostWindows();

  const long endKilobytes = ResidentKilobytes();
  std::printf(
      "soak: %lld frames run, %d presented, left on Escape: %s\n"
      "soak: resident at frame 1 %ld kB, largest %ld kB, after the end %ld kB\n",
      ran, presents, session.leave ? "yes" : "no", firstKilobytes, largestKilobytes, endKilobytes);
  // The run must have gone its full length and left through Escape on its last frame.
  return ran == frames && session.leave ? 0 : 1;
}
