// Picture files: PNG and PPM round trips, and no partial picture when a file
// cannot be written. Tests run as root, where read-only folders stop nothing,
// so the faults come from a regular file in place of a folder, or a folder in
// place of the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_file.h"
#include "render_test_files.h"

namespace {
class PictureFileTest : public testing::Test {
 protected:
  void SetUp() override { folder = MakeScratchFolder(); }
  void TearDown() override { RemoveScratchFolder(folder); }
  std::string folder;
};

// Every byte different, so that a swapped channel or a wrong row shows.
Picture Gradient(int32_t width, int32_t height) {
  Picture picture{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      picture.rgb.push_back(static_cast<uint8_t>(x * 7 + y));
      picture.rgb.push_back(static_cast<uint8_t>(y * 13 + 1));
      picture.rgb.push_back(static_cast<uint8_t>(255 - x - y));
    }
  }
  return picture;
}
}  // namespace

TEST_F(PictureFileTest, PngAndPpmDecodeToTheSameBytes) {
  const Picture picture = Gradient(37, 11);
  for (const char* name : {"a.png", "a.ppm", "b.PNG"}) {
    const std::string path = folder + "/" + name;
    std::string error;
    ASSERT_TRUE(WritePictureFile(path, picture, &error)) << error;
    Picture decoded = DecodePicture(path);
    EXPECT_EQ(decoded.width, 37) << name;
    EXPECT_EQ(decoded.height, 11) << name;
    EXPECT_EQ(decoded.rgb, picture.rgb) << name;
  }
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"a.png", "a.ppm", "b.PNG"}));
}

TEST_F(PictureFileTest, PpmIsBinaryP6WithMaxval255) {
  const std::string path = folder + "/a.ppm";
  std::string error;
  ASSERT_TRUE(WritePictureFile(path, Picture{2, 1, {1, 2, 3, 4, 5, 6}}, &error)) << error;
  EXPECT_EQ(ReadWholeFile(path), std::string("P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06", 17));
}

TEST_F(PictureFileTest, ReplacesAnOlderPictureWhole) {
  const std::string path = folder + "/a.ppm";
  WriteWholeFile(path, std::string(100000, 'x'));
  std::string error;
  ASSERT_TRUE(WritePictureFile(path, Gradient(3, 2), &error)) << error;
  EXPECT_EQ(DecodePicture(path).rgb, Gradient(3, 2).rgb);
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"a.ppm"}));
}

TEST_F(PictureFileTest, UnwritablePlacesFailWithOneLineAndLeaveNothing) {
  WriteWholeFile(folder + "/plain", "not a folder");
  ASSERT_EQ(system(("mkdir '" + folder + "/taken.png'").c_str()), 0);
  for (const std::string name : {"plain/a.png", "plain/a.ppm", "taken.png", "missing/a.png"}) {
    const std::string path = folder + "/" + name;
    std::string error;
    EXPECT_FALSE(CheckPictureFile(path, &error)) << name;
    EXPECT_FALSE(WritePictureFile(path, Gradient(4, 4), &error)) << name;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"plain", "taken.png"}));
  EXPECT_TRUE(ListFolder(folder + "/taken.png").empty());
  EXPECT_EQ(ReadWholeFile(folder + "/plain"), "not a folder");
}

TEST_F(PictureFileTest, CheckingAWritablePlaceLeavesNothingBehind) {
  std::string error;
  EXPECT_TRUE(CheckPictureFile(folder + "/a.png", &error)) << error;
  EXPECT_TRUE(ListFolder(folder).empty());
}

TEST_F(PictureFileTest, APictureWithoutPixelsIsNotWritten) {
  std::string error;
  EXPECT_FALSE(WritePictureFile(folder + "/a.png", Picture{}, &error));
  EXPECT_FALSE(WritePictureFile(folder + "/a.png", Picture{2, 2, {1, 2, 3}}, &error));
  EXPECT_TRUE(ListFolder(folder).empty());
}
