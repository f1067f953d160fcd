// Reads the Linux program's own options, with numbers read as vennark-render
// reads them, so that the same seed and frame count mean the same to both.
#include "saver/sdl/run_options.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/decimal.h"

namespace {
// Stores the message and returns false, so a caller can fail in a single return statement.
bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

// Only these exact spellings count: "-seed" or "--Seed" pass through to the program unchanged. The
// name is cut at any '=', so "--seed=5" matches as well.
bool IsRunOption(std::string_view name) {
  return name == "--seed" || name == "--frames" || name == "--frames-report";
}

// A repeated option overwrites the earlier one: "--seed 1 --seed 2" leaves seed 2. The limit given
// to ParseDecimal is the top of the range named in each message.
bool ApplyValue(std::string_view name, std::string_view value, RunOptions* o, std::string* error) {
  uint64_t number = 0;
  if (name == "--seed") {
    if (!ParseDecimal(value, UINT32_MAX, &number)) {
      return Fail(error, "--seed: expected a whole number from 0 to 4294967295, not '" +
                             std::string(value) + "'");
    }
    o->seeded = true;
    o->seed = static_cast<uint32_t>(number);
  } else if (name == "--frames") {
    if (!ParseDecimal(value, INT32_MAX, &number)) {
      return Fail(error, "--frames: expected a whole number from 0 to 2147483647, not '" +
                             std::string(value) + "'");
    }
    o->frameLimit = static_cast<int64_t>(number);
  } else {  // --frames-report
    // An empty value, as in "--frames-report=", is refused here. An empty seed or frame count is
    // left to ParseDecimal.
    if (value.empty()) return Fail(error, "--frames-report: expected a file, not ''");
    o->framesReport = value;
  }
  return true;
}
}  // namespace

// Results are built in o and rest and copied out only at the end, so on any failure *arguments and
// *options are left as they were.
bool TakeRunOptions(std::vector<std::string>* arguments, RunOptions* options, std::string* error) {
  RunOptions o;
  std::vector<std::string> rest;
  for (size_t k = 0; k < arguments->size(); ++k) {
    std::string_view argument = (*arguments)[k];
    // Splits at the first '=', so "--frames-report=a=b" names the file "a=b".
    size_t equals = argument.find('=');
    std::string_view name = argument.substr(0, equals);
    if (!IsRunOption(name)) {
      rest.push_back((*arguments)[k]);
      continue;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (k + 1 < arguments->size()) {
      // The next argument is taken whatever it is: "--frames-report --seed" writes to a file named
      // "--seed", and "--seed --frames" fails to parse "--frames".
      value = (*arguments)[++k];
    } else {
      // Reached only when the option is the last argument and has no '='.
      return Fail(error, std::string(name) + " needs a value (see --help)");
    }
    if (!ApplyValue(name, value, &o, error)) return false;
  }
  *arguments = std::move(rest);
  *options = std::move(o);
  return true;
}

// main prints this between its own usage parts. The two-space indent lines it up with their option
// lines.
const char* RunOptionsUsage() {
  return "  --seed N    seed of the random generator, 0 to 4294967295, as vennark-render's\n"
         "              (default: the saver seeds itself from its thread id and the time)\n"
         "  --frames N  after N frames the picture stops changing and stays on the screen\n"
         "              until Escape (0 to 2147483647; default: no limit)\n"
         "  --frames-report FILE\n"
         "              keep the number of frames shown so far in FILE, one line\n"
         "              rewritten after every frame\n";
}
