// The pixel formats of X11 visuals, checked without a server: which ones can show
// the picture, and the bytes one picture pixel becomes in each image byte order.
// The expected bytes are written out as they lie in memory, so that the table
// holds on a host of either byte order.
#include "x11/x11_pixel_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
constexpr int kTrueColor = 4, kDirectColor = 5, kPseudoColor = 3, kStaticGray = 0;
constexpr bool kLSBFirst = false, kMSBFirst = true;

// One picture pixel (x8r8g8b8, blue first in memory) and the image bytes it becomes.
struct Case {
  const char* name;
  X11VisualDescription visual;
  uint8_t red, green, blue;
  std::vector<uint8_t> bytes;
  bool sameAsPicture;
};

const Case kCases[] = {
    {"depth 24 in 32 bits, LSBFirst: the picture's own layout",
     {kTrueColor, 24, 32, 0xff0000, 0xff00, 0xff, kLSBFirst},
     0x33,
     0x22,
     0x11,
     {0x11, 0x22, 0x33, 0x00},
     true},
    {"depth 24 in 32 bits, MSBFirst: each pixel's bytes swapped",
     {kTrueColor, 24, 32, 0xff0000, 0xff00, 0xff, kMSBFirst},
     0x33,
     0x22,
     0x11,
     {0x00, 0x33, 0x22, 0x11},
     false},
    {"depth 24 in 32 bits, blue high",
     {kTrueColor, 24, 32, 0xff, 0xff00, 0xff0000, kLSBFirst},
     0x33,
     0x22,
     0x11,
     {0x33, 0x22, 0x11, 0x00},
     false},
    {"DirectColor depth 24 in 32 bits",
     {kDirectColor, 24, 32, 0xff0000, 0xff00, 0xff, kLSBFirst},
     0x80,
     0x40,
     0x20,
     {0x20, 0x40, 0x80, 0x00},
     true},
    {"depth 16 (5-6-5), LSBFirst",
     {kTrueColor, 16, 16, 0xf800, 0x07e0, 0x001f, kLSBFirst},
     0xff,
     0x00,
     0x08,
     {0x01, 0xf8},
     false},
    {"depth 16 (5-6-5), MSBFirst",
     {kTrueColor, 16, 16, 0xf800, 0x07e0, 0x001f, kMSBFirst},
     0xff,
     0x00,
     0x08,
     {0xf8, 0x01},
     false},
    {"depth 16 (5-6-5), green only",
     {kTrueColor, 16, 16, 0xf800, 0x07e0, 0x001f, kLSBFirst},
     0x00,
     0xff,
     0x00,
     {0xe0, 0x07},
     false},
    {"depth 15 (5-5-5) in 16 bits, MSBFirst",
     {kTrueColor, 15, 16, 0x7c00, 0x03e0, 0x001f, kMSBFirst},
     0xff,
     0xff,
     0xff,
     {0x7f, 0xff},
     false},
    // Ten bits a channel: eight are widened by repeating their top bits, so that
    // white stays white.
    {"depth 30 (10-10-10) in 32 bits, white",
     {kTrueColor, 30, 32, 0x3ff00000, 0x000ffc00, 0x000003ff, kLSBFirst},
     0xff,
     0xff,
     0xff,
     {0xff, 0xff, 0xff, 0x3f},
     false},
    {"depth 30 (10-10-10) in 32 bits, red 0x80",
     {kTrueColor, 30, 32, 0x3ff00000, 0x000ffc00, 0x000003ff, kLSBFirst},
     0x80,
     0x00,
     0x00,
     {0x00, 0x00, 0x20, 0x20},
     false},
    {"depth 30 (10-10-10) in 32 bits, MSBFirst, blue 0x80",
     {kTrueColor, 30, 32, 0x3ff00000, 0x000ffc00, 0x000003ff, kMSBFirst},
     0x00,
     0x00,
     0x80,
     {0x00, 0x00, 0x02, 0x02},
     false},
};

TEST(X11PixelFormat, TurnsAPicturePixelIntoTheImageBytes) {
  for (const Case& c : kCases) {
    X11PixelFormat format{};
    ASSERT_TRUE(DescribeX11PixelFormat(c.visual, &format)) << c.name;
    EXPECT_EQ(format.bytesPerPixel, static_cast<int>(c.bytes.size())) << c.name;
    EXPECT_EQ(format.sameAsPicture, c.sameAsPicture) << c.name;
    // Two pixels, so that a conversion that strays past the first one shows.
    const uint8_t picture[8] = {c.blue, c.green, c.red, 0xff, c.blue, c.green, c.red, 0xff};
    std::vector<uint8_t> image(2 * c.bytes.size() + 4, 0xa5);
    ConvertToX11Pixels(format, picture, image.data(), 2);
    std::vector<uint8_t> expected = c.bytes;
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    if (c.sameAsPicture) {
      // Copied as it is: the picture's unused byte comes along.
      expected[3] = expected[c.bytes.size() + 3] = 0xff;
    }
    expected.insert(expected.end(), 4, 0xa5);
    EXPECT_EQ(image, expected) << c.name;
  }
}

struct Refused {
  const char* name;
  X11VisualDescription visual;
  const char* problem;
};

const Refused kRefused[] = {
    {"24 bits packed in three bytes",
     {kTrueColor, 24, 24, 0xff0000, 0xff00, 0xff, kLSBFirst},
     "cannot show pictures on a depth-24 TrueColor display"},
    {"24 bits packed in three bytes, MSBFirst",
     {kTrueColor, 24, 24, 0xff0000, 0xff00, 0xff, kMSBFirst},
     "cannot show pictures on a depth-24 TrueColor display"},
    {"8 bits a pixel",
     {kTrueColor, 8, 8, 0xe0, 0x1c, 0x03, kLSBFirst},
     "cannot show pictures on a depth-8 TrueColor display"},
    {"a palette",
     {kPseudoColor, 8, 8, 0, 0, 0, kLSBFirst},
     "cannot show pictures on a depth-8 PseudoColor display"},
    {"grey levels",
     {kStaticGray, 1, 1, 0, 0, 0, kLSBFirst},
     "cannot show pictures on a depth-1 StaticGray display"},
    {"a channel mask in two runs",
     {kTrueColor, 24, 32, 0xff0001, 0xff00, 0xfe, kLSBFirst},
     "cannot show pictures on a depth-24 TrueColor display"},
    {"no blue",
     {kTrueColor, 16, 16, 0xf800, 0x07e0, 0, kLSBFirst},
     "cannot show pictures on a depth-16 TrueColor display"},
};

TEST(X11PixelFormat, RefusesVisualsItCannotShow) {
  for (const Refused& r : kRefused) {
    X11PixelFormat format{};
    EXPECT_FALSE(DescribeX11PixelFormat(r.visual, &format)) << r.name;
    EXPECT_EQ(X11VisualProblem(r.visual), r.problem) << r.name;
  }
}
}  // namespace
