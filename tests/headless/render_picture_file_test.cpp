// Picture files: PNG and PPM round trips, and no partial picture when a file
// cannot be written. Tests run as root, where read-only folders stop nothing,
// so the faults come from a regular file in place of a folder, or a folder in
// place of the picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST_F(PictureFileTest, ReplacingAFileKeepsItsPermissionBits) {
  for (mode_t mode : {0600, 0640, 0755, 0444, 04711}) {
    const std::string path = folder + "/kept.ppm";
    WriteWholeFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    std::string error;
    ASSERT_TRUE(WritePictureFile(path, Gradient(3, 2), &error)) << error;
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(DecodePicture(path).rgb, Gradient(3, 2).rgb);
  }
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"kept.ppm"}));
}

TEST_F(PictureFileTest, ANewFileTakesItsModeFromTheUmask) {
  for (mode_t mask : {022, 077, 0}) {
    const std::string path = folder + "/new-" + std::to_string(mask) + ".png";
    mode_t old = umask(mask);
    std::string error;
    bool written = WritePictureFile(path, Gradient(2, 2), &error);
    umask(old);
    ASSERT_TRUE(written) << error;
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << std::oct << mask;
  }
}

TEST_F(PictureFileTest, WritesThroughASymbolicLinkToTheFileItNames) {
  ASSERT_EQ(mkdir((folder + "/elsewhere").c_str(), 0755), 0);
  struct Case {
    const char* link;
    const char* named;  // as the link holds it
    const char* file;   // the file written, from the folder
  };
  const Case cases[] = {
      {"near.ppm", "real.ppm", "real.ppm"},
      {"far.png", "elsewhere/far-real.png", "elsewhere/far-real.png"},
      {"chain.ppm", "near.ppm", "real.ppm"},
  };
  for (const Case& c : cases) WriteWholeFile(folder + "/" + c.file, "old picture");
  for (const Case& c : cases) {
    ASSERT_EQ(symlink(c.named, (folder + "/" + c.link).c_str()), 0) << c.link;
  }
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(WritePictureFile(folder + "/" + c.link, Gradient(4, 3), &error)) << error;
    struct stat status {};
    ASSERT_EQ(lstat((folder + "/" + c.link).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << c.link;
    EXPECT_EQ(DecodePicture(folder + "/" + c.file).rgb, Gradient(4, 3).rgb) << c.link;
  }
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"chain.ppm", "elsewhere", "far.png",
                                                          "near.ppm", "real.ppm"}));
  EXPECT_EQ(ListFolder(folder + "/elsewhere"), (std::vector<std::string>{"far-real.png"}));
}

TEST_F(PictureFileTest, ALinkToNothingIsRefused) {
  ASSERT_EQ(symlink("missing.ppm", (folder + "/dangling.ppm").c_str()), 0);
  std::string error;
  EXPECT_FALSE(CheckPictureFile(folder + "/dangling.ppm", &error));
  EXPECT_FALSE(WritePictureFile(folder + "/dangling.ppm", Gradient(2, 2), &error));
  EXPECT_NE(error.find("symbolic link to nothing"), std::string::npos) << error;
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"dangling.ppm"}));
}

TEST_F(PictureFileTest, HardLinksStayOneFile) {
  const std::string first = folder + "/first.ppm", second = folder + "/second.ppm";
  WriteWholeFile(first, std::string(5000, 'x'));
  ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
  std::string error;
  ASSERT_TRUE(WritePictureFile(first, Gradient(5, 4), &error)) << error;
  struct stat a {
  }, b{};
  ASSERT_EQ(stat(first.c_str(), &a), 0);
  ASSERT_EQ(stat(second.c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(a.st_nlink, 2u);
  EXPECT_EQ(DecodePicture(second).rgb, Gradient(5, 4).rgb);
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"first.ppm", "second.ppm"}));
}

TEST_F(PictureFileTest, NamesUpToTheFileSystemsLimitAreWritten) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 20);
  struct Case {
    long length;
    bool fits;
  };
  for (Case c :
       {Case{limit - 20, true}, Case{limit - 1, true}, Case{limit, true}, Case{limit + 1, false}}) {
    const std::string name = std::string(static_cast<size_t>(c.length) - 4, 'n') + ".ppm";
    std::string error;
    EXPECT_EQ(CheckPictureFile(folder + "/" + name, &error), c.fits) << c.length << error;
    EXPECT_EQ(WritePictureFile(folder + "/" + name, Gradient(2, 2), &error), c.fits)
        << c.length << error;
    if (!c.fits) {
      EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
    }
  }
  EXPECT_EQ(ListFolder(folder).size(), 3u);
}

TEST_F(PictureFileTest, LeftoversOfEarlierRunsAreNotInTheWay) {
  // Names earlier versions and interrupted runs may have left, this process's id among them.
  const std::string pid = std::to_string(getpid());
  for (const std::string& left :
       std::vector<std::string>{".a.ppm.tmp-" + pid + "-1", ".a.ppm.tmp-" + pid + "-2",
                                ".vennark-XXXXXX", ".vennark-000000"}) {
    WriteWholeFile(folder + "/" + left, "left");
  }
  for (int run = 0; run < 3; ++run) {
    std::string error;
    EXPECT_TRUE(CheckPictureFile(folder + "/a.ppm", &error)) << error;
    EXPECT_TRUE(WritePictureFile(folder + "/a.ppm", Gradient(2, 2), &error)) << error;
  }
  EXPECT_EQ(ListFolder(folder).size(), 5u);
}
