// The renderer's command line: defaults, accepted forms and usage faults.
#include "render_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using Arguments = std::vector<std::string>;

// Fails the current test with the parser's own message if parsing is refused, but still returns
// the options it was given, so the calling test goes on.
RenderOptions Parsed(const Arguments& arguments) {
  RenderOptions options;
  std::string error;
  EXPECT_TRUE(ParseRenderOptions(arguments, &options, &error)) << error;
  return options;
}
}  // namespace

TEST(RenderOptions, DefaultsRenderOneSequenceAt1280x720WithTheSaversOwnSeed) {
  RenderOptions o = Parsed({});
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 720);
  EXPECT_FALSE(o.seeded);
  // frames stays at -1 when no --frames is given, which keeps it apart from an explicit 0,
  // accepted below.
  EXPECT_EQ(o.frames, -1);
  EXPECT_EQ(o.every, 1);
  EXPECT_TRUE(o.screenFile.empty() && o.spriteFile.empty() && o.framesDir.empty());
  EXPECT_FALSE(o.settings || o.help || o.version);
  EXPECT_TRUE(o.parameters.empty());
}

TEST(RenderOptions, ReadsEveryOptionInBothSpellings) {
  // Options take their value either as the next argument or after '='; the seed goes up to the
  // largest 32-bit unsigned value, and the flags without values can all be given together.
  RenderOptions o = Parsed({"--size", "64x48", "--seed=4294967295", "--frames", "0", "--screen",
                            "s.PNG", "--sprite=t.ppm", "--frames-dir", "out", "--every=7",
                            "--settings", "--help", "--version"});
  EXPECT_EQ(o.width, 64);
  EXPECT_EQ(o.height, 48);
  EXPECT_TRUE(o.seeded);
  EXPECT_EQ(o.seed, 4294967295u);
  EXPECT_EQ(o.frames, 0);
  EXPECT_EQ(o.screenFile, "s.PNG");
  EXPECT_EQ(o.spriteFile, "t.ppm");
  EXPECT_EQ(o.framesDir, "out");
  EXPECT_EQ(o.every, 7);
  EXPECT_TRUE(o.settings && o.help && o.version);
}

TEST(RenderOptions, EveryNameOfTheHelpAsksForIt) {
  for (const char* name : {"--help", "-h", "-help"}) {
    EXPECT_TRUE(Parsed({name}).help) << name;
  }
}

// A size is WIDTHxHEIGHT with either case of x, and each side runs from 1 to 16384, both ends
// included.
TEST(RenderOptions, SizesFromOneToTheLargestSideAreAccepted) {
  const struct {
    const char* text;
    int32_t width, height;
  } cases[] = {{"1x1", 1, 1}, {"16384x16384", 16384, 16384}, {"15X20", 15, 20}};
  for (const auto& c : cases) {
    RenderOptions o = Parsed({"--size", c.text});
    EXPECT_EQ(o.width, c.width) << c.text;
    EXPECT_EQ(o.height, c.height) << c.text;
  }
}

TEST(RenderOptions, EverythingAfterTheDoubleDashIsTheSaversVerbatim) {
  // After '--', every argument, including empty ones and ones that look like options, is kept in
  // order in parameters, so the later '--size' leaves the width at its default of 1280.
  RenderOptions o = Parsed({"--seed", "3", "--", "-delay=", "", "--size", "--"});
  EXPECT_EQ(o.parameters, (Arguments{"-delay=", "", "--size", "--"}));
  EXPECT_EQ(o.width, 1280);
}

TEST(RenderOptions, FramesDirAloneWritesEveryFrame) {
  RenderOptions o = Parsed({"--frames-dir", "out"});
  EXPECT_EQ(o.every, 1);
}

// Each case must make the parser return false with an error that contains the given text and has
// no line break. Refused sizes include a sign, a leading space, a zero side, a side above 16384
// and too many digits. Seeds may not be signed or above 4294967295, and frames may not be
// negative, fractional or past the int32 range. --every needs --frames-dir and may not be 0.
// Picture names must end in png or ppm, and paths may not be empty.
TEST(RenderOptions, UsageFaultsGiveOneLineNamingTheFault) {
  const struct {
    Arguments arguments;
    const char* mentions;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--settings=1"}, "unknown option"},
      {{"picture.png"}, "unexpected argument 'picture.png'"},
      {{"--size"}, "--size needs a value"},
      {{"--frames-dir"}, "--frames-dir needs a value"},
      {{"--size", "64"}, "--size"},
      {{"--size", "x48"}, "--size"},
      {{"--size", "64x"}, "--size"},
      {{"--size", "64x48x2"}, "--size"},
      {{"--size", "+64x48"}, "--size"},
      {{"--size", "-1x5"}, "--size"},
      {{"--size", " 64x48"}, "--size"},
      {{"--size", "0x10"}, "--size"},
      {{"--size", "10x0"}, "--size"},
      {{"--size", "16385x1"}, "--size"},
      {{"--size", "99999999999999999999x1"}, "--size"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "12a"}, "--seed"},
      {{"--seed", ""}, "--seed"},
      {{"--frames", "-1"}, "--frames"},
      {{"--frames", "1.5"}, "--frames"},
      {{"--frames", "2147483648"}, "--frames"},
      {{"--frames-dir", "d", "--every", "0"}, "--every"},
      {{"--every", "2"}, "--every needs --frames-dir"},
      {{"--screen", "picture.jpg"}, "--screen"},
      {{"--sprite", "png"}, "--sprite"},
      {{"--screen", ""}, "--screen"},
      {{"--frames-dir", ""}, "--frames-dir"},
  };
  for (const auto& c : cases) {
    RenderOptions options;
    std::string error;
    // The first argument labels the case in the failure message, since the error text alone may
    // not say which case failed.
    EXPECT_FALSE(ParseRenderOptions(c.arguments, &options, &error)) << c.arguments[0];
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(RenderOptions, PictureFormatFollowsTheNamesEnding) {
  const struct {
    const char* path;
    PictureFormat format;
  } cases[] = {
      {"a.png", PictureFormat::Png},         {"dir.ppm/a.PNG", PictureFormat::Png},
      {"a.ppm", PictureFormat::Ppm},         {"A.PpM", PictureFormat::Ppm},
      {"a.png.gif", PictureFormat::Unknown}, {".png", PictureFormat::Png},
      {"png", PictureFormat::Unknown},       {"", PictureFormat::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureFormatOf(c.path), c.format) << c.path;
}
