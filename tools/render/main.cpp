// vennark-render: runs the saver without a display and writes its pictures.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render_options.h"
#include "render_run.h"

namespace {
// Text for standard output; a full disk or a closed pipe counts as a failed write.
int PrintText(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fputs("vennark-render: cannot write to standard output\n", stderr);
    return kRenderWriteFailed;
  }
  return kRenderDone;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(arguments, &options, &error)) {
    std::fprintf(stderr, "vennark-render: %s\n", error.c_str());
    return kRenderBadUsage;
  }
  if (options.help) return PrintText(RenderUsage());
  if (options.version) return PrintText("vennark-render " VENNARK_VERSION "\n");
  if (options.settings) return PrintText(SettingsText(options));
  int status = RenderPictures(options, isatty(STDERR_FILENO) != 0, &error);
  if (status != kRenderDone) std::fprintf(stderr, "vennark-render: %s\n", error.c_str());
  return status;
}
