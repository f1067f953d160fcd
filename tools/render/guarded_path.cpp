// Resolves a path one name at a time with openat(O_PATH | O_NOFOLLOW), as the
// kernel does, so that each symbolic link is looked at before it is followed.
// Written by hand because no call does this: the kernel applies its rule for
// links in sticky folders only where fs.protected_symlinks is set, and
// openat2's RESOLVE_NO_SYMLINKS refuses every link, /dev/stdout's among them.
#include "guarded_path.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render_options.h"  // QuotedText

HeldDescriptor& HeldDescriptor::operator=(HeldDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) close(fd);
    fd = other.fd;
    other.fd = -1;
  }
  return *this;
}

HeldDescriptor::~HeldDescriptor() {
  if (fd >= 0) close(fd);
}

namespace {
// As many as the kernel follows in one resolution before it says ELOOP.
constexpr int kMostLinks = 40;
// A name the program's open descriptor has: not open (or one of the walk's own).
constexpr int kClosedDescriptor = -2;

std::vector<std::string> NamesOf(const std::string& path) {
  std::vector<std::string> names;
  for (size_t at = 0; at < path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) names.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  // "dir/" and "/" name a folder: its "." is the last name.
  if (names.empty() || path.back() == '/') names.push_back(".");
  return names;
}

bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Whether folder is this process's own folder of open descriptors, as
// /proc/self/fd or /proc/thread-self/fd reach it.
bool IsOwnDescriptorFolder(int folder) {
  struct statfs system {};
  if (fstatfs(folder, &system) != 0 || system.f_type != PROC_SUPER_MAGIC) return false;
  char link[64], where[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
  const ssize_t length = readlink(link, where, sizeof where - 1);
  if (length <= 0) return false;
  where[length] = '\0';
  const std::string process = "/proc/" + std::to_string(getpid());
  return where == process + "/fd" || where == process + "/task/" + std::to_string(gettid()) + "/fd";
}

// The descriptor that name in folder is, -1 when it is none, or
// kClosedDescriptor when it names one that is not open.
int OwnDescriptor(int folder, const std::string& name) {
  if (!AllDigits(name) || !IsOwnDescriptorFolder(folder)) return -1;
  const int descriptor = std::atoi(name.c_str());
  if (descriptor == folder || fcntl(descriptor, F_GETFD) < 0) return kClosedDescriptor;
  return descriptor;
}

int OpenRoot(HeldDescriptor* folder) {
  const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return errno;
  *folder = HeldDescriptor(root);
  return 0;
}

int Reach(PathEnd* end, const std::string& path);

// The text of the link `name` (open as link) in end's folder, once the rule
// of fs.protected_symlinks lets it be followed: a link in a sticky folder
// that anyone may write is followed only by its owner, or where it belongs to
// the folder's owner.
int ReadLink(PathEnd* end, int link, const struct stat& status, const std::string& name,
             std::string* text) {
  if (++end->links > kMostLinks) return ELOOP;
  struct stat folder {};
  if (fstat(end->folder.fd, &folder) != 0) return errno;
  const uid_t caller = geteuid();
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && status.st_uid != caller &&
      status.st_uid != folder.st_uid) {
    end->refusedLink = name;
    end->refusedOwner = status.st_uid;
    return kRefusedLink;
  }
  if (status.st_uid != caller) end->othersLink = true;
  char buffer[PATH_MAX];
  const ssize_t length = readlinkat(link, "", buffer, sizeof buffer);
  if (length < 0) return errno;
  if (length == 0) return ENOENT;
  if (static_cast<size_t>(length) == sizeof buffer) return ENAMETOOLONG;
  text->assign(buffer, static_cast<size_t>(length));
  return 0;
}

// Moves end's folder into name: a folder, a link to one, or one of the
// program's descriptors open on one.
int StepInto(PathEnd* end, const std::string& name) {
  if (name == ".") return 0;
  const int own = OwnDescriptor(end->folder.fd, name);
  if (own == kClosedDescriptor) return EBADF;
  const int next = own >= 0 ? openat(own, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                            : openat(end->folder.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (next < 0) return errno;
  HeldDescriptor step(next);
  struct stat status {};
  if (fstat(next, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) {
    end->folder = std::move(step);
    return 0;
  }
  if (!S_ISLNK(status.st_mode)) return ENOTDIR;
  std::string text;
  int fault = ReadLink(end, next, status, name, &text);
  if (fault != 0) return fault;
  fault = Reach(end, text);
  return fault != 0 ? fault : StepInto(end, end->name);
}

// Moves end's folder to the one that holds path's last name (from the root
// for an absolute path), which becomes end's name.
int Reach(PathEnd* end, const std::string& path) {
  if (path.empty()) return ENOENT;
  if (path[0] == '/') {
    const int fault = OpenRoot(&end->folder);
    if (fault != 0) return fault;
  }
  const std::vector<std::string> names = NamesOf(path);
  for (size_t k = 0; k + 1 < names.size(); ++k) {
    const int fault = StepInto(end, names[k]);
    if (fault != 0) return fault;
  }
  end->name = names.back();
  return 0;
}

int FindDescriptor(PathEnd* end) {
  end->descriptor = OwnDescriptor(end->folder.fd, end->name);
  return end->descriptor == kClosedDescriptor ? EBADF : 0;
}
}  // namespace

int FindPathEnd(const std::string& path, PathEnd* end) {
  *end = PathEnd{};
  const int here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) return errno;
  end->folder = HeldDescriptor(here);
  const int fault = Reach(end, path);
  return fault != 0 ? fault : FindDescriptor(end);
}

int FollowPathEnd(PathEnd* end) {
  for (;;) {
    if (end->descriptor >= 0) return 0;
    struct stat status {};
    if (fstatat(end->folder.fd, end->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISLNK(status.st_mode)) return 0;
    const int link = openat(end->folder.fd, end->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) return errno;
    HeldDescriptor held(link);
    std::string text;
    int fault = ReadLink(end, link, status, end->name, &text);
    if (fault == 0) fault = Reach(end, text);
    if (fault == 0) fault = FindDescriptor(end);
    if (fault != 0) return fault;
  }
}

int CopyPathEnd(const PathEnd& from, PathEnd* to) {
  const int folder = fcntl(from.folder.fd, F_DUPFD_CLOEXEC, 0);
  if (folder < 0) return errno;
  to->folder = HeldDescriptor(folder);
  to->name = from.name;
  to->descriptor = from.descriptor;
  to->othersLink = from.othersLink;
  to->links = from.links;
  to->refusedLink = from.refusedLink;
  to->refusedOwner = from.refusedOwner;
  return 0;
}

std::string PathFaultText(int fault, const PathEnd& end) {
  if (fault != kRefusedLink) return std::strerror(fault);
  return "the symbolic link " + QuotedText(end.refusedLink) + " on the way is user " +
         std::to_string(end.refusedOwner) +
         "'s, in a sticky folder that anyone may write: it is not followed";
}
