// Picture files: PNG and PPM round trips, and no partial picture when a file
// cannot be written. Tests run as root, where read-only folders stop nothing,
// so the faults come from a regular file in place of a folder, or a folder in
// place of the picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "picture_file.h"
#include "render_test_files.h"

namespace {
// Each test gets a fresh scratch folder, which TearDown removes, so every ListFolder check sees
// only what that test made.
class PictureFileTest : public testing::Test {
 protected:
  void SetUp() override { folder = MakeScratchFolder(); }
  void TearDown() override { RemoveScratchFolder(folder); }
  std::string folder;
};

// Every byte different, so that a swapped channel or a wrong row shows.
Picture Gradient(int32_t width, int32_t height) {
  // Each pixel's bytes are x*7+y, y*13+1 and 255-x-y, cut to a byte; for example, pixel (2,1) is
  // 15, 14, 252.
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

// The ending of the name picks the format, in either case of letters, and decoding gives back the
// same size and bytes; the folder then holds only the three pictures, with nothing else left
// beside them.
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
  // The PPM header 'P6\n2 1\n255\n' is 11 bytes, and the 6 pixel bytes follow it, 17 in all.
  EXPECT_EQ(ReadWholeFile(path), std::string("P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06", 17));
}

TEST_F(PictureFileTest, ReplacesAnOlderPictureWhole) {
  const std::string path = folder + "/a.ppm";
  // The old file is 100000 bytes and the new picture far shorter; decoding gives exactly the new
  // bytes, so no tail of the old file remains.
  WriteWholeFile(path, std::string(100000, 'x'));
  std::string error;
  ASSERT_TRUE(WritePictureFile(path, Gradient(3, 2), &error)) << error;
  EXPECT_EQ(DecodePicture(path).rgb, Gradient(3, 2).rgb);
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"a.ppm"}));
}

// There are three unwritable places: a regular file used as a folder, a folder standing where the
// picture should go, and a folder that does not exist. Each one fails both the check and the
// write, with a single line naming the path, and the plain file, the folder in the way and the
// scratch folder are all left as they were.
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

// A successful check must leave no file, not even an empty one, at the place it checked.
TEST_F(PictureFileTest, CheckingAWritablePlaceLeavesNothingBehind) {
  std::string error;
  EXPECT_TRUE(CheckPictureFile(folder + "/a.png", &error)) << error;
  EXPECT_TRUE(ListFolder(folder).empty());
}

TEST_F(PictureFileTest, APictureWithoutPixelsIsNotWritten) {
  std::string error;
  // An empty picture, and a 2x2 picture with 3 bytes where 12 are needed, are both refused before
  // any file is made.
  EXPECT_FALSE(WritePictureFile(folder + "/a.png", Picture{}, &error));
  EXPECT_FALSE(WritePictureFile(folder + "/a.png", Picture{2, 2, {1, 2, 3}}, &error));
  EXPECT_TRUE(ListFolder(folder).empty());
}

TEST_F(PictureFileTest, ReplacingAFileKeepsItsPermissionBits) {
  // The modes include read-only 0444 and set-user-id 04711; one name is reused, so each round
  // replaces the last round's picture and must keep the mode that chmod gave it.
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
    // The umask is put back before the assertion, so a failed write cannot leave the rest of the
    // process under the test's mask; a new file gets 0666 less the masked bits, such as 0644 under
    // 022 and 0600 under 077.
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

TEST_F(PictureFileTest, ASymbolicLinkIsReplacedAndWhatItNamesKept) {
  ASSERT_EQ(mkdir((folder + "/elsewhere").c_str(), 0755), 0);
  struct Case {
    const char* link;
    const char* named;  // as the link holds it
  };
  // near.ppm comes before chain.ppm, so by the time chain.ppm is written, the link it names has
  // already become a regular file.
  const Case cases[] = {
      {"near.ppm", "real.ppm"},
      {"far.png", "elsewhere/far-real.png"},
      {"chain.ppm", "near.ppm"},
      {"dangling.ppm", "missing.ppm"},
  };
  WriteWholeFile(folder + "/real.ppm", "old picture");
  WriteWholeFile(folder + "/elsewhere/far-real.png", "old picture");
  for (const Case& c : cases) {
    ASSERT_EQ(symlink(c.named, (folder + "/" + c.link).c_str()), 0) << c.link;
  }
  // Writing through each link replaces the link itself with a regular file that holds the picture,
  // while the file it named keeps its old text.
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(CheckPictureFile(folder + "/" + c.link, &error)) << error;
    ASSERT_TRUE(WritePictureFile(folder + "/" + c.link, Gradient(4, 3), &error)) << error;
    struct stat status {};
    ASSERT_EQ(lstat((folder + "/" + c.link).c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << c.link;
    EXPECT_EQ(DecodePicture(folder + "/" + c.link).rgb, Gradient(4, 3).rgb) << c.link;
  }
  EXPECT_EQ(ReadWholeFile(folder + "/real.ppm"), "old picture");
  EXPECT_EQ(ReadWholeFile(folder + "/elsewhere/far-real.png"), "old picture");
  // No missing.ppm appears, so the dangling link's target is never created, and the folder
  // elsewhere gains nothing.
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"chain.ppm", "dangling.ppm", "elsewhere",
                                                          "far.png", "near.ppm", "real.ppm"}));
  EXPECT_EQ(ListFolder(folder + "/elsewhere"), (std::vector<std::string>{"far-real.png"}));
}

// The rule of fs.protected_symlinks, whatever the setting: in a sticky folder
// that anyone may write, a link is followed only by its owner, or where it is
// the folder owner's. The caller is root; the other user is 65534.
TEST_F(PictureFileTest, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
  // Only root can give the folders and links another owner through chown and lchown, so the test
  // is skipped for other users.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give links and folders other owners";
  struct Case {
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  };
  // Only the first case is refused: a link owned by someone other than both the caller and the
  // folder's owner, in a folder that is both sticky and writable by anyone.
  const Case cases[] = {
      {01777, 0, 65534, false},     // another user's link in /tmp
      {01777, 65534, 65534, true},  // the folder owner's link
      {01777, 65534, 0, true},      // the caller's own link
      {00777, 0, 65534, true},      // not sticky
      {01775, 0, 65534, true},      // sticky, but not writable by anyone
  };
  // The target lies outside every shared folder, so any write that follows a link would show up in
  // kept.ppm.
  ASSERT_EQ(mkdir((folder + "/real").c_str(), 0755), 0);
  WriteWholeFile(folder + "/real/kept.ppm", "old picture");
  int number = 0;
  for (const Case& c : cases) {
    // Each case gets its own shared folder, so the links of one case cannot affect the next; chmod
    // runs after chown, and the case's mode is the last thing set.
    const std::string shared = folder + "/shared-" + std::to_string(number++);
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chown(shared.c_str(), c.folderOwner, 0), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
    // The link as the last name, and as a folder on the way.
    ASSERT_EQ(symlink("../real/kept.ppm", (shared + "/file.ppm").c_str()), 0);
    ASSERT_EQ(symlink("../real", (shared + "/into").c_str()), 0);
    ASSERT_EQ(lchown((shared + "/file.ppm").c_str(), c.linkOwner, 0), 0);
    ASSERT_EQ(lchown((shared + "/into").c_str(), c.linkOwner, 0), 0);
    // Both the final name and a link used as a folder on the way to a new file are checked.
    for (const std::string name : {"file.ppm", "into/new.ppm"}) {
      std::string error;
      EXPECT_EQ(CheckPictureFile(shared + "/" + name, &error), c.followed)
          << std::oct << c.folderMode << " " << name << ": " << error;
      // For followed links only the check is tested; a refused link must also fail the write, give
      // no key, and leave the shared folder holding just its two links.
      if (c.followed) continue;
      EXPECT_NE(error.find("is user 65534's, in a sticky folder that anyone may write: it is "
                           "not followed"),
                std::string::npos)
          << error;
      EXPECT_FALSE(WritePictureFile(shared + "/" + name, Gradient(2, 2), &error)) << name;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      EXPECT_EQ(PictureFileKey(shared + "/" + name), "") << name;
      EXPECT_EQ(ListFolder(shared), (std::vector<std::string>{"file.ppm", "into"}));
    }
  }
  // No case, refused or followed, changed or added anything in the real folder.
  EXPECT_EQ(ReadWholeFile(folder + "/real/kept.ppm"), "old picture");
  EXPECT_EQ(ListFolder(folder + "/real"), (std::vector<std::string>{"kept.ppm"}));
}

// Every name of an open descriptor is written into at its position, and is
// known as the same file.
TEST_F(PictureFileTest, EveryNameOfAnOpenDescriptorIsWrittenIntoAtItsPosition) {
  const std::string path = folder + "/open.ppm";
  WriteWholeFile(path, "");
  // In O_APPEND mode each '|' written through the descriptor goes to the end of the file, before
  // the next picture is written through one of its names.
  const int open = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(open, 0);
  const std::string number = std::to_string(open);
  const std::string names[] = {"/dev/fd/" + number, "/proc/self/fd/" + number,
                               "/proc/thread-self/fd/" + number};
  const Picture picture{1, 1, {1, 2, 3}};
  std::string want;
  // All three descriptor names give the same key as the path. The file ends as three rounds of '|'
  // followed by the 14-byte PPM of one pixel, so each write goes after what is already there and
  // does not truncate it.
  for (const std::string& name : names) {
    EXPECT_EQ(PictureFileKey(name), PictureFileKey(path)) << name;
    ASSERT_EQ(write(open, "|", 1), 1);
    std::string error;
    EXPECT_TRUE(CheckPictureFile(name, &error)) << error;
    EXPECT_TRUE(WritePictureFile(name, picture, &error, PictureFormat::Ppm)) << error;
    want += '|';
    want.append("P6\n1 1\n255\n\x01\x02\x03", 14);
  }
  close(open);
  EXPECT_EQ(ReadWholeFile(path), want);
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"open.ppm"}));
}

// A terminal would show the binary picture as garbage and could be driven by
// its bytes: refused, by the name of its descriptor or its device.
TEST_F(PictureFileTest, ATerminalIsRefused) {
  // A pseudo-terminal pair: whatever is written to the terminal side can be read back from the
  // master.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);
  const int terminal = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  for (const std::string& name : {"/proc/self/fd/" + std::to_string(terminal), device}) {
    std::string error;
    // Only the device path passes the check, and the descriptor name fails it, but both are
    // refused by the write, with 'it is a terminal' in the error.
    EXPECT_EQ(CheckPictureFile(name, &error), name == device) << name << ": " << error;
    EXPECT_FALSE(WritePictureFile(name, Gradient(2, 2), &error, PictureFormat::Png)) << name;
    EXPECT_NE(error.find("it is a terminal"), std::string::npos) << error;
  }
  // With the master non-blocking, read returns -1 when the terminal holds no bytes, so any byte of
  // the picture would make it succeed.
  ASSERT_EQ(fcntl(master, F_SETFL, O_NONBLOCK), 0);
  char byte = 0;
  EXPECT_EQ(read(master, &byte, 1), -1) << "the terminal was written";
  close(terminal);
  close(master);
}

// Writing through one name keeps both names on the same inode with a link count of 2, so the
// second name shows the new picture too.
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
  // The cases run from well under the longest name the file system allows, through exactly that
  // length, to one byte past it.
  for (Case c :
       {Case{limit - 20, true}, Case{limit - 1, true}, Case{limit, true}, Case{limit + 1, false}}) {
    // Taking 4 off the length for the '.ppm' ending makes the whole name exactly c.length long.
    const std::string name = std::string(static_cast<size_t>(c.length) - 4, 'n') + ".ppm";
    std::string error;
    EXPECT_EQ(CheckPictureFile(folder + "/" + name, &error), c.fits) << c.length << error;
    EXPECT_EQ(WritePictureFile(folder + "/" + name, Gradient(2, 2), &error), c.fits)
        << c.length << error;
    if (!c.fits) {
      EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
    }
  }
  // Only the three names that fit were written, and the one that is too long left nothing behind.
  EXPECT_EQ(ListFolder(folder).size(), 3u);
}

TEST_F(PictureFileTest, LeftoversOfEarlierRunsAreNotInTheWay) {
  // Names earlier versions and interrupted runs may have left, this process's id among them.
  const std::string pid = std::to_string(getpid());
  // The two names that hold this process's id are the ones most likely to collide with files the
  // write itself might make.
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
  // After three runs the four leftovers and a.ppm make five entries: the runs did not trip over
  // the leftovers, did not remove them, and did not add anything of their own.
  EXPECT_EQ(ListFolder(folder).size(), 5u);
}
