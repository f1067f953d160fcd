// Names resolved one at a time, so that every symbolic link on the way is
// looked at before it is followed, and the folders reached are held open:
// what is then made, replaced or opened is relative to a folder descriptor,
// never a name resolved again.
#pragma once

#include <sys/types.h>

#include <string>

// An open descriptor, closed when it goes.
struct HeldDescriptor {
  int fd = -1;
  HeldDescriptor() = default;
  explicit HeldDescriptor(int descriptor) : fd(descriptor) {}
  HeldDescriptor(const HeldDescriptor&) = delete;
  HeldDescriptor& operator=(const HeldDescriptor&) = delete;
  HeldDescriptor(HeldDescriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
  HeldDescriptor& operator=(HeldDescriptor&& other) noexcept;
  ~HeldDescriptor();
};

// The fault a refused link gives (beside the errno values): another user's
// symbolic link in a sticky folder that anyone may write.
constexpr int kRefusedLink = -1;

// Where a path ends: the folder that holds its last name, and that name.
struct PathEnd {
  HeldDescriptor folder;    // O_PATH descriptor
  std::string name;         // never empty: "." when the path names a folder
  int descriptor = -1;      // >= 0: name is the program's open descriptor N (/proc/self/fd/N)
  bool othersLink = false;  // a symbolic link the caller does not own was followed on the way
  int links = 0;            // symbolic links followed so far
  std::string refusedLink;  // the name of the link refused (kRefusedLink)
  uid_t refusedOwner = 0;
};

// Resolves every name of path but the last, following symbolic links except
// those that fs.protected_symlinks would refuse (whatever that setting is
// here): another user's link in a sticky folder that anyone may write, unless
// the folder is theirs too. Sets end->descriptor where the last name is one
// of the program's open descriptors. 0, or the fault (an errno value or
// kRefusedLink).
int FindPathEnd(const std::string& path, PathEnd* end);

// Follows the last name while it is a symbolic link, under the same rule; the
// end is then what the links lead to (which need not exist).
int FollowPathEnd(PathEnd* end);

// The same end, with a folder descriptor of its own.
int CopyPathEnd(const PathEnd& from, PathEnd* to);

// A one-line reason for a fault of the functions above.
std::string PathFaultText(int fault, const PathEnd& end);
