// Reads the Linux program's own options, with numbers read as vennark-render
// reads them, so that the same seed and frame count mean the same to both.
#include "saver/linux/run_options.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/long_options.h"

namespace {
// Only these three names are the program's own. Every other argument passes through to the saver's
// parameters, including unknown long options.
bool IsRunOption(std::string_view name) {
  return name == "--seed" || name == "--frames" || name == "--frames-report";
}

// Only called for names that IsRunOption accepts, so anything that is not --seed or --frames is
// --frames-report. On false, *error holds the reader's message.
bool ApplyValue(std::string_view name, std::string_view value, RunOptions* o, std::string* error) {
  if (name == "--seed") {
    if (!ReadSeedOption(value, &o->seed, error)) return false;
    // Set only after a good read, so "--seed 0" counts as a fixed seed.
    o->seeded = true;
  } else if (name == "--frames") {
    if (!ReadFramesOption(value, &o->frameLimit, error)) return false;
  } else {  // --frames-report
    if (value.empty()) return FailWith(error, "--frames-report: expected a file, not ''");
    o->framesReport = value;
  }
  return true;
}
}  // namespace

// Builds o and rest on the side and writes the outputs only on success, so a usage fault leaves
// both as they were. A repeated option keeps its last value.
bool TakeRunOptions(std::vector<std::string>* arguments, RunOptions* options, std::string* error) {
  RunOptions o;
  std::vector<std::string> rest;
  for (size_t k = 0; k < arguments->size(); ++k) {
    std::string_view name = OptionName((*arguments)[k]);
    if (!IsRunOption(name)) {
      rest.push_back((*arguments)[k]);
      continue;
    }
    std::string_view value;
    // When the value is the next argument, k moves past it, so it is not kept. For example,
    // ["--seed", "7", "-root"] leaves rest as ["-root"].
    if (!TakeOptionValue(*arguments, &k, &value, error)) return false;
    if (!ApplyValue(name, value, &o, error)) return false;
  }
  *arguments = std::move(rest);
  *options = std::move(o);
  return true;
}

const char* RunOptionsUsage() {
  return "  --seed N    seed of the random generator, 0 to 4294967295, as vennark-render's\n"
         "              (default: the saver seeds itself from its thread id and the time)\n"
         "  --frames N  after N frames the picture stops changing and stays on the screen\n"
         "              until Escape (0 to 2147483647; default: no limit)\n"
         "  --frames-report FILE\n"
         "              keep the number of frames shown so far in FILE, one line\n"
         "              rewritten whole after every frame (with several Wayland\n"
         "              outputs, the frames of the first output covered)\n";
}
