// Pictures the renderer writes: 8-bit RGB, rows top first, as PNG or binary PPM.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render_options.h"

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes
};

// Writes the picture in the format given, or else the one its name asks
// for. The bytes go to a new file in the name's folder first, which then
// replaces the name, so a failed write or an ending signal leaves no partial
// picture. A replaced file keeps its mode (set-user-ID and set-group-ID bits
// too), owner where allowed, and the extended attributes (ACLs among them)
// that the file system lets be copied. A symbolic link at the name is
// replaced like a file, never written through, unless it leads to a device,
// a FIFO or an open descriptor. A file with several hard links is rewritten
// in place, so that all its names show the new picture: its space is
// reserved before the copy, which no ending signal interrupts, so it holds
// the old picture or the new one; where the copy still fails part way (a
// copy-on-write file system), the reason says the file may be damaged and
// names the temporary file, which is kept with the whole new picture. A
// device or a FIFO is written into as it is, never replaced (a device only
// where no link on the way is another user's; a FIFO that finds no reader
// within two seconds is refused); a socket or a terminal is refused; a name
// for an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N) is written into at its position. Another user's
// symbolic link in a sticky folder that anyone may write is not followed,
// anywhere on the way. A file the user could not open for writing is
// refused. On failure returns false with a one-line reason.
bool WritePictureFile(const std::string& path, const Picture& picture, std::string* error,
                      PictureFormat format = PictureFormat::Unknown);

// Tells whether a picture could be placed at path (its folder takes a new
// file and the name is not a folder), without leaving anything there.
bool CheckPictureFile(const std::string& path, std::string* error);

// What names the file path would write: "DEVICE:INODE" of the file that is
// there (not through a symbolic link, which is replaced) or written into,
// else its folder's followed by "/NAME"; "" when it cannot be told. Two names
// with the same key are the same file.
std::string PictureFileKey(const std::string& path);
// "DEVICE:INODE" of the folder path names, "" when it cannot be told.
std::string FolderKey(const std::string& path);
std::string FileKey(const struct stat& status);

// Makes the folder path (*made) or takes the folder that is there; false
// with a one-line reason when neither can be.
bool MakePictureFolder(const std::string& path, bool* made, std::string* error);
// Removes the folder path if it is empty.
void RemoveEmptyFolder(const std::string& path);
