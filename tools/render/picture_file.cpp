// Writes pictures through a temporary file beside the target and a rename, so
// that readers never see half a picture and a failure leaves nothing behind.
// Every signal that would end the program removes the temporary file first.
// A device or a FIFO is written into as it is: only a regular file is replaced.
// A name for one of the program's open descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, or a link to one) is written into at the descriptor's own
// position, as a shell's redirection would, whatever it is open on.
#include "picture_file.h"

#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render_options.h"

namespace {
// The temporary file being written, where the signal handlers can reach it.
// The ending signals are blocked while it is made, renamed or removed, so the
// handlers never see a half-set name.
struct PendingTemporary {
  char path[PATH_MAX];
  volatile sig_atomic_t present;
  bool handlersInstalled;
};
PendingTemporary pending;

// Every signal whose default action ends the process and that comes from
// outside, and abort's; the real-time signals come on top. SIGXFSZ is ignored
// instead (see below).
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                                  SIGUSR1,   SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGSTKFLT
                                  SIGSTKFLT,
#endif
                                  SIGPWR,    SIGABRT, SIGSEGV, SIGBUS,    SIGILL,  SIGFPE,
                                  SIGTRAP,   SIGSYS};

// A short fixed name, so that a target name up to the file system's limit
// still fits, and an unpredictable one, so that no leftover or other program
// can be in its way.
constexpr char kTemporaryPattern[] = "/.vennark-XXXXXX";

bool IsFault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

void RemovePendingAndEnd(int signal, siginfo_t* info, void*) {
  if (pending.present) unlink(pending.path);
  // A fault of the program's own (one the kernel raised, not kill or
  // sigqueue) comes back when the handler returns, now at its default action,
  // and dumps at the faulting instruction.
  if (IsFault(signal) && info && info->si_code > 0) return;
  raise(signal);  // the handler was reset on entry: the signal now ends the program
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

// A signal the program was started with ignored (nohup) stays ignored. Going
// over the file size limit would end the program silently in the middle of a
// write; ignored, the write fails with EFBIG and says "File too large".
void InstallSignalHandlers() {
  if (pending.handlersInstalled) return;
  pending.handlersInstalled = true;
  struct sigaction action {};
  action.sa_sigaction = RemovePendingAndEnd;
  action.sa_mask = EndingSignals();
  action.sa_flags = SA_RESETHAND | SA_SIGINFO;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    struct sigaction old {};
    if (sigismember(&action.sa_mask, signal) != 1 || sigaction(signal, nullptr, &old) != 0 ||
        old.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
}

sigset_t BlockEndingSignals() {
  sigset_t blocked = EndingSignals(), old;
  sigprocmask(SIG_BLOCK, &blocked, &old);
  return old;
}

void RestoreSignals(const sigset_t& old) {
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// A new empty file in folder, readable only by its owner; -1 with errno set.
int MakeTemporary(const std::string& folder) {
  InstallSignalHandlers();
  std::string pattern = folder + kTemporaryPattern;
  if (pattern.size() >= sizeof pending.path) return (errno = ENAMETOOLONG, -1);
  sigset_t old = BlockEndingSignals();
  std::memcpy(pending.path, pattern.c_str(), pattern.size() + 1);
  int descriptor = mkostemp(pending.path, O_CLOEXEC);
  int fault = errno;
  pending.present = descriptor >= 0;
  RestoreSignals(old);
  errno = fault;
  return descriptor;
}

// Moves the temporary file to target, or removes it, or (keep) leaves it
// where it is as the only whole copy; 0 or -1 with errno set.
int SettleTemporary(const std::string* target, bool keep = false) {
  sigset_t old = BlockEndingSignals();
  int result = target ? rename(pending.path, target->c_str()) : 0;
  int fault = errno;
  if (!keep && (!target || result != 0)) unlink(pending.path);
  pending.present = 0;
  RestoreSignals(old);
  errno = fault;
  return result;
}

std::string Reason(const std::string& path, const char* why) {
  return "cannot write " + QuotedText(path) + ": " + why;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Whether folder is this process's own folder of open descriptors.
bool IsOwnDescriptorFolder(const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return false;
  const bool own = std::string(real) == "/proc/" + std::to_string(getpid()) + "/fd";
  std::free(real);
  return own;
}

// The open descriptor that path names, through any symbolic links, or -1.
// The links are followed one at a time: resolving them all at once would end
// at the file the descriptor is open on (or at nothing, for a pipe).
int NamedDescriptor(const std::string& path) {
  std::string name = path;
  for (int hops = 0; hops < 40; ++hops) {
    const std::string folder = FolderOf(name);
    const size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (AllDigits(base) && IsOwnDescriptorFolder(folder)) return std::atoi(base.c_str());
    char link[PATH_MAX];
    const ssize_t length = readlink(name.c_str(), link, sizeof link - 1);
    if (length <= 0) return -1;
    link[length] = '\0';
    name = link[0] == '/' ? std::string(link) : folder + "/" + link;
  }
  return -1;
}

// Whether descriptor is open for writing; false with the reason.
bool OpenForWriting(int descriptor, std::string* why) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0) return (*why = std::strerror(errno), false);
  if ((flags & O_ACCMODE) == O_RDONLY) return (*why = "it is open for reading only", false);
  return true;
}

// Where the bytes go: through a symbolic link to the file it names, as cp
// writes, so that the link stays a link. A link to nothing is refused.
bool ResolveTarget(const std::string& path, std::string* target, std::string* error) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    // A name too long or a path through a file shows here, before any rendering.
    if (errno != ENOENT) return (*error = Reason(path, std::strerror(errno)), false);
    *target = path;
    return true;
  }
  if (!S_ISLNK(status.st_mode)) {
    *target = path;
    return true;
  }
  char* named = realpath(path.c_str(), nullptr);
  if (!named) {
    *error = Reason(path, errno == ENOENT ? "it is a symbolic link to nothing" : strerror(errno));
    return false;
  }
  *target = named;
  std::free(named);
  return true;
}

// What the new file keeps of the one it replaces: permission bits, owner and
// its hard links (a file with several names is rewritten in place).
struct Replaced {
  bool exists;
  struct stat status;
};

Replaced ExistingFile(const std::string& target) {
  Replaced replaced{};
  replaced.exists = stat(target.c_str(), &replaced.status) == 0;
  return replaced;
}

// The extended attributes of target, the ACLs among them, onto descriptor,
// as cp -a keeps them: each one the file systems let be read and set.
void CopyExtendedAttributes(const std::string& target, int descriptor) {
  std::string names(
      static_cast<size_t>(std::max<ssize_t>(listxattr(target.c_str(), nullptr, 0), 0)), '\0');
  const ssize_t listed = names.empty() ? 0 : listxattr(target.c_str(), names.data(), names.size());
  std::string value;
  for (size_t at = 0; listed > 0 && at < static_cast<size_t>(listed);) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    const ssize_t size = getxattr(target.c_str(), name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<size_t>(size));
    const ssize_t got = getxattr(target.c_str(), name, value.data(), value.size());
    if (got >= 0) fsetxattr(descriptor, name, value.data(), static_cast<size_t>(got), 0);
  }
}

void TakeOverAttributes(int descriptor, const std::string& target, const Replaced& replaced) {
  if (!replaced.exists) {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    return;
  }
  // Only the owner's own files or root can keep them; a failure leaves ours.
  int kept = fchown(descriptor, replaced.status.st_uid, replaced.status.st_gid);
  static_cast<void>(kept);
  fchmod(descriptor, replaced.status.st_mode & 07777);
  // After the mode, which would otherwise change the ACL's mask again.
  CopyExtendedAttributes(target, descriptor);
}

// Replacing a file takes only the folder's permission: one the user could
// not open for writing is refused as opening it would be.
bool MayWrite(const std::string& target, const Replaced& replaced) {
  return !replaced.exists || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

bool WritePpm(FILE* file, const Picture& picture) {
  if (std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height) < 0) return false;
  return std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), file) == picture.rgb.size();
}

// libpng reports any failed write as "Write Error"; the system's reason, kept
// by the stream, says the same as a failed PPM does.
bool WritePng(FILE* file, const Picture& picture, std::string* why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  errno = 0;
  int written = png_image_write_to_stdio(&image, file, 0, picture.rgb.data(),
                                         static_cast<png_int_32>(picture.width) * 3, nullptr);
  int fault = errno;
  if (!written) *why = std::ferror(file) && fault != 0 ? std::strerror(fault) : image.message;
  png_image_free(&image);
  return written != 0;
}

bool CopyBytes(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) return got == 0;
    for (ssize_t put = 0; put < got;) {
      ssize_t wrote = write(to, buffer + put, static_cast<size_t>(got - put));
      if (wrote < 0) return false;
      put += wrote;
    }
  }
}

// Copies the finished temporary file over target's own bytes. The space is
// reserved first, so a full disk or the file size limit fails before any old
// byte is touched, and the ending signals wait from the reservation until the
// copy is whole (a reservation alone already changes the file's size). On a
// copy-on-write file system, or after an I/O error, the copy can still fail
// part way: *touched then says the file may be damaged.
bool CopyInPlace(int from, const std::string& target, bool* touched) {
  *touched = false;
  struct stat status {};
  if (fstat(from, &status) != 0 || lseek(from, 0, SEEK_SET) != 0) return false;
  int to = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (to < 0) return false;
  struct stat old {};
  sigset_t signals = BlockEndingSignals();
  bool copied = fstat(to, &old) == 0;
  int fault = copied ? posix_fallocate(to, 0, status.st_size) : errno;
  if (copied && fault != 0) {
    // A failed reservation may have grown the file; its old bytes are untouched.
    int kept = ftruncate(to, old.st_size);
    static_cast<void>(kept);
    copied = false;
  }
  if (copied) {
    copied = CopyBytes(from, to) && ftruncate(to, status.st_size) == 0;
    fault = errno;
    *touched = !copied;
  }
  RestoreSignals(signals);
  if (close(to) != 0 && copied) return (*touched = true, false);
  errno = fault;
  return copied;
}

// Writes the picture into an open descriptor of the program's, at its own
// position: a copy of it, so that the program's own stays open.
bool WriteIntoDescriptor(int open, PictureFormat format, const Picture& picture, std::string* why);

// Writes the picture straight into what is not a regular file (a device, a
// FIFO), as a shell's redirection would: such a node is never replaced.
bool WriteIntoNode(const std::string& target, PictureFormat format, const Picture& picture,
                   std::string* why) {
  int descriptor = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return (*why = std::strerror(errno), false);
  bool written = WriteIntoDescriptor(descriptor, format, picture, why);
  close(descriptor);
  return written;
}

bool WriteIntoDescriptor(int open, PictureFormat format, const Picture& picture, std::string* why) {
  int descriptor = fcntl(open, F_DUPFD_CLOEXEC, 0);
  FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
  if (!file) {
    *why = std::strerror(errno);
    if (descriptor >= 0) close(descriptor);
    return false;
  }
  bool written =
      format == PictureFormat::Png ? WritePng(file, picture, why) : WritePpm(file, picture);
  if (written && std::fflush(file) != 0) written = false;
  if (why->empty() && !written) *why = std::strerror(errno);
  if (std::fclose(file) != 0 && written) {
    written = false;
    *why = std::strerror(errno);
  }
  return written;
}

enum class Node { None, Writable, Socket };

// Whether target is neither a regular file nor a folder, and then whether the
// picture can go into it: a socket cannot be opened.
Node NodeKind(const std::string& target) {
  struct stat status {};
  if (stat(target.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
    return Node::None;
  }
  return S_ISSOCK(status.st_mode) ? Node::Socket : Node::Writable;
}

// Where the picture named `path` goes: the descriptor it names (*open >= 0),
// else its resolved target, a regular file or a node (*node). False, with the
// reason in *error, where it can go nowhere: a folder, a socket, a name that
// does not resolve.
bool FindPictureTarget(const std::string& path, int* open, std::string* target, Node* node,
                       std::string* error) {
  *open = NamedDescriptor(path);
  if (*open >= 0) return true;
  if (!ResolveTarget(path, target, error)) return false;
  if (IsFolder(*target)) return (*error = Reason(path, "it is a folder"), false);
  *node = NodeKind(*target);
  if (*node == Node::Socket) return (*error = Reason(path, "it is a socket"), false);
  return true;
}
}  // namespace

bool WritePictureFile(const std::string& path, const Picture& picture, std::string* error,
                      PictureFormat format) {
  if (format == PictureFormat::Unknown) format = PictureFormatOf(path);
  if (format == PictureFormat::Unknown)
    return (*error = Reason(path, "not a .png or .ppm name"), false);
  size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3u;
  if (picture.width < 1 || picture.height < 1 || picture.rgb.size() != bytes) {
    *error = Reason(path, "there is no picture to write");
    return false;
  }
  std::string why, target;
  int open = -1;
  Node node = Node::None;
  if (!FindPictureTarget(path, &open, &target, &node, error)) return false;
  if (open >= 0) {
    if (!OpenForWriting(open, &why)) return (*error = Reason(path, why.c_str()), false);
    if (WriteIntoDescriptor(open, format, picture, &why)) return true;
    return (*error = Reason(path, why.c_str()), false);
  }
  if (node == Node::Writable) {
    if (WriteIntoNode(target, format, picture, &why)) return true;
    return (*error = Reason(path, why.c_str()), false);
  }
  const Replaced replaced = ExistingFile(target);
  if (!MayWrite(target, replaced)) return (*error = Reason(path, std::strerror(errno)), false);

  int descriptor = MakeTemporary(FolderOf(target));
  FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
  if (!file) {
    int fault = errno;
    if (descriptor >= 0) {
      close(descriptor);
      SettleTemporary(nullptr);
    }
    return (*error = Reason(path, std::strerror(fault)), false);
  }
  TakeOverAttributes(descriptor, target, replaced);
  bool written =
      format == PictureFormat::Png ? WritePng(file, picture, &why) : WritePpm(file, picture);
  if (written && std::fflush(file) != 0) written = false;
  if (why.empty() && !written) why = std::strerror(errno);
  const bool inPlace = replaced.exists && replaced.status.st_nlink > 1;
  bool damaged = false;
  if (written && inPlace && !CopyInPlace(descriptor, target, &damaged)) {
    written = false;
    why = std::strerror(errno);
  }
  if (std::fclose(file) != 0 && written) {
    written = false;
    why = std::strerror(errno);
  }
  // The file may be part new and part old: the temporary is then the only
  // whole copy of the new picture, and stays.
  const std::string kept = pending.path;
  if (SettleTemporary(written && !inPlace ? &target : nullptr, damaged) != 0 && written) {
    written = false;
    why = std::strerror(errno);
  }
  if (damaged) {
    why += "; it may be damaged, and the whole new picture is kept in " + QuotedText(kept);
  }
  if (!written) *error = Reason(path, why.c_str());
  return written;
}

bool CheckPictureFile(const std::string& path, std::string* error) {
  std::string why, target;
  int open = -1;
  Node node = Node::None;
  if (!FindPictureTarget(path, &open, &target, &node, error)) return false;
  if (open >= 0) {
    if (OpenForWriting(open, &why)) return true;
    return (*error = Reason(path, why.c_str()), false);
  }
  // Opening a FIFO to try it would wait for its reader.
  if (node == Node::Writable) {
    if (access(target.c_str(), W_OK) == 0) return true;
    return (*error = Reason(path, std::strerror(errno)), false);
  }
  if (!MayWrite(target, ExistingFile(target))) {
    return (*error = Reason(path, std::strerror(errno)), false);
  }
  int descriptor = MakeTemporary(FolderOf(target));
  if (descriptor < 0) return (*error = Reason(path, std::strerror(errno)), false);
  close(descriptor);
  SettleTemporary(nullptr);
  return true;
}

std::string PictureFileKey(const std::string& path) {
  struct stat status {};
  const int open = NamedDescriptor(path);
  if (open >= 0) return fstat(open, &status) == 0 ? FileKey(status) : "";
  std::string target;
  std::string ignored;
  if (!ResolveTarget(path, &target, &ignored)) return "";
  if (stat(target.c_str(), &status) == 0) return FileKey(status);
  if (stat(FolderOf(target).c_str(), &status) != 0) return "";
  const size_t slash = target.rfind('/');
  return FileKey(status) + "/" + (slash == std::string::npos ? target : target.substr(slash + 1));
}

std::string FileKey(const struct stat& status) {
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}
