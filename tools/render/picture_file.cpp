// Writes pictures through a temporary file beside the target and a rename, so
// that readers never see half a picture and a failure leaves nothing behind.
// Every signal that would end the program removes the temporary file first.
// Names are resolved by guarded_path, one at a time, and everything is made,
// replaced or opened relative to the folder descriptor it gives: a name is
// replaced, never the file a symbolic link there names. A device or a FIFO
// is written into as it is. A name for one of the program's open descriptors
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, or a link
// to one) is written into at the descriptor's own position, as a shell's
// redirection would, whatever it is open on.
#include "picture_file.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guarded_path.h"
#include "render_options.h"

namespace {
// The temporary file being written, where the signal handlers can reach it:
// its name in the folder descriptor, which its writer holds open. The ending
// signals are blocked while it is made, renamed or removed, so the handlers
// never see a half-set name.
struct PendingTemporary {
  int folder;
  char name[32];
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
constexpr char kTemporaryPrefix[] = ".vennark-";
constexpr int kTemporaryLetters = 6;

// How long a FIFO is waited for to have a reader, and how often it is tried.
constexpr int kReaderWaitMilliseconds = 2000;
constexpr int kReaderTryMilliseconds = 10;

bool IsFault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

void RemovePendingAndEnd(int signal, siginfo_t* info, void*) {
  if (pending.present) unlinkat(pending.folder, pending.name, 0);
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

// An unpredictable name for the temporary file; mkostemp takes a path, which
// would be resolved again, so the name is drawn here and made with openat.
void DrawTemporaryName(char* name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kTemporaryLetters];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    for (size_t k = 0; k < sizeof random; ++k) {
      random[k] = static_cast<unsigned char>((now.tv_nsec >> (k * 5)) ^ (getpid() >> k));
    }
  }
  std::strcpy(name, kTemporaryPrefix);
  char* letter = name + sizeof kTemporaryPrefix - 1;
  for (unsigned char r : random) *letter++ = kLetters[r % (sizeof kLetters - 1)];
  *letter = '\0';
}

// A new empty file in folder, readable only by its owner; -1 with errno set.
// The folder stays the caller's to hold open until SettleTemporary.
int MakeTemporary(int folder) {
  InstallSignalHandlers();
  sigset_t old = BlockEndingSignals();
  int descriptor = -1;
  for (int tries = 0; tries < 100 && descriptor < 0; ++tries) {
    DrawTemporaryName(pending.name);
    descriptor =
        openat(folder, pending.name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  int fault = errno;
  pending.folder = folder;
  pending.present = descriptor >= 0;
  RestoreSignals(old);
  errno = fault;
  return descriptor;
}

// Moves the temporary file to name in folder, or removes it, or (keep) leaves
// it where it is as the only whole copy; 0 or -1 with errno set.
int SettleTemporary(int folder, const std::string* name, bool keep = false) {
  sigset_t old = BlockEndingSignals();
  int result = name ? renameat(pending.folder, pending.name, folder, name->c_str()) : 0;
  int fault = errno;
  if (!keep && (!name || result != 0)) unlinkat(pending.folder, pending.name, 0);
  pending.present = 0;
  RestoreSignals(old);
  errno = fault;
  return result;
}

std::string Reason(const std::string& path, const std::string& why) {
  return "cannot write " + QuotedText(path) + ": " + why;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A temporary file that cannot be made says that the folder refused it, not
// the file, which the user may well be allowed to write.
std::string FolderReason(const std::string& path, int fault) {
  return Reason(path, "cannot make a new file in its folder " + QuotedText(FolderOf(path)) + ": " +
                          std::strerror(fault));
}

// How a picture goes to its name.
enum class Way {
  Replace,     // a new file renamed over the name (nothing there, a file, a symbolic link)
  InPlace,     // a regular file with several names, rewritten in place
  Node,        // a device or a FIFO, written into as it is
  Descriptor,  // one of the program's open descriptors, written into at its position
};

struct Target {
  Way way;
  PathEnd end;         // the folder and the name replaced or opened
  bool exists;         // Replace: a regular file is there (its status)
  struct stat status;  // what is at the name
};

// Where the picture named path goes. A symbolic link at the name is followed
// only to see what it leads to: a device, a FIFO or an open descriptor is
// written into (a device only where no link on the way is another user's),
// anything else replaced by the new file in the link's place. False, with
// the reason, for a folder, a socket, a link that may not be followed, or a
// name that does not resolve.
bool FindTarget(const std::string& path, Target* t, std::string* error) {
  t->exists = false;
  t->status = {};
  int fault = FindPathEnd(path, &t->end);
  if (fault != 0) return (*error = Reason(path, PathFaultText(fault, t->end)), false);
  t->way = Way::Descriptor;
  if (t->end.descriptor >= 0) return true;
  struct stat named {};
  t->way = Way::Replace;
  if (fstatat(t->end.folder.fd, t->end.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    return (*error = Reason(path, std::strerror(errno)), false);
  }
  bool throughLink = false;
  PathEnd behind;
  struct stat status = named;
  if (S_ISLNK(named.st_mode)) {
    throughLink = true;
    fault = CopyPathEnd(t->end, &behind);
    if (fault == 0) fault = FollowPathEnd(&behind);
    if (fault == 0 && behind.descriptor >= 0) {
      t->end = std::move(behind);
      t->way = Way::Descriptor;
      return true;
    }
    if (fault == 0 &&
        fstatat(behind.folder.fd, behind.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      fault = errno;
    }
    // A link to nothing is replaced like a link to a file.
    if (fault == ENOENT) return true;
    if (fault != 0) return (*error = Reason(path, PathFaultText(fault, behind)), false);
  }
  if (S_ISDIR(status.st_mode)) {
    return (
        *error = Reason(path, throughLink ? "it is a symbolic link to a folder" : "it is a folder"),
        false);
  }
  if (S_ISSOCK(status.st_mode)) return (*error = Reason(path, "it is a socket"), false);
  if (S_ISREG(status.st_mode)) {
    if (throughLink) return true;
    t->exists = true;
    t->status = status;
    if (status.st_nlink > 1) t->way = Way::InPlace;
    return true;
  }
  if ((S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) &&
      (throughLink ? behind.othersLink : t->end.othersLink)) {
    return (*error = Reason(path,
                            "it is a device reached through another user's symbolic link; "
                            "name the device itself"),
            false);
  }
  if (throughLink) t->end = std::move(behind);
  t->way = Way::Node;
  t->status = status;
  return true;
}

// Whether descriptor can take a picture; false with the reason. A terminal
// would show the binary picture as garbage and could be driven by its bytes.
bool MayWriteInto(int descriptor, std::string* why) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0) return (*why = std::strerror(errno), false);
  if ((flags & O_ACCMODE) == O_RDONLY) return (*why = "it is open for reading only", false);
  if (isatty(descriptor)) {
    return (*why = "it is a terminal, and a picture is binary: send it to a file or a pipe", false);
  }
  return true;
}

// What is at the name now is what was looked at.
bool SameFile(int descriptor, const struct stat& looked) {
  struct stat now {};
  return fstat(descriptor, &now) == 0 && now.st_dev == looked.st_dev && now.st_ino == looked.st_ino;
}

// Opens the node or the file at t's name for writing, where the kernel checks
// the user's permission; no link is followed. A FIFO without a reader is
// waited for a little (a reader started beside the program opens it within
// moments), then refused rather than waited for without end.
int OpenAtName(const Target& t, std::string* why) {
  const int flags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int descriptor = openat(t.end.folder.fd, t.end.name.c_str(), flags);
  const bool fifo = S_ISFIFO(t.status.st_mode);
  for (int waited = 0; descriptor < 0 && errno == ENXIO && fifo && waited < kReaderWaitMilliseconds;
       waited += kReaderTryMilliseconds) {
    timespec pause{0, kReaderTryMilliseconds * 1000000L};
    nanosleep(&pause, nullptr);
    descriptor = openat(t.end.folder.fd, t.end.name.c_str(), flags);
  }
  if (descriptor < 0) {
    if (errno == ENXIO && fifo) {
      *why = "the FIFO has no reader (waited " + std::to_string(kReaderWaitMilliseconds / 1000) +
             " seconds)";
    } else {
      *why = errno == ELOOP ? "it changed while it was written" : std::strerror(errno);
    }
    return -1;
  }
  if (!SameFile(descriptor, t.status)) {
    close(descriptor);
    *why = "it changed while it was written";
    return -1;
  }
  // Writes wait for the reader or the device as a shell's redirection would.
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

// The extended attributes of the replaced file (open as old, O_PATH), the
// ACLs among them, onto descriptor, as cp -a keeps them: each one the file
// systems let be read and set. They are read through /proc/self/fd, since
// the f*xattr calls take no O_PATH descriptor and a name would be resolved again.
void CopyExtendedAttributes(int old, int descriptor) {
  const std::string source = "/proc/self/fd/" + std::to_string(old);
  std::string names(
      static_cast<size_t>(std::max<ssize_t>(listxattr(source.c_str(), nullptr, 0), 0)), '\0');
  const ssize_t listed = names.empty() ? 0 : listxattr(source.c_str(), names.data(), names.size());
  std::string value;
  for (size_t at = 0; listed > 0 && at < static_cast<size_t>(listed);) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    const ssize_t size = getxattr(source.c_str(), name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<size_t>(size));
    const ssize_t got = getxattr(source.c_str(), name, value.data(), value.size());
    if (got >= 0) fsetxattr(descriptor, name, value.data(), static_cast<size_t>(got), 0);
  }
}

// The owner, before the data: only the owner's own files or root can keep
// it; a failure leaves ours.
void TakeOverOwner(int descriptor, const Target& t) {
  if (!t.exists) return;
  int kept = fchown(descriptor, t.status.st_uid, t.status.st_gid);
  static_cast<void>(kept);
}

// The mode after the data, as cp -p sets it: writing (and a change of owner)
// clears the set-user-ID and set-group-ID bits of a file not root's.
void TakeOverMode(int descriptor, const Target& t) {
  if (!t.exists) {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    return;
  }
  fchmod(descriptor, t.status.st_mode & 07777);
  // After the mode, which would otherwise change the ACL's mask again.
  const int old = openat(t.end.folder.fd, t.end.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (old < 0) return;
  if (SameFile(old, t.status)) CopyExtendedAttributes(old, descriptor);
  close(old);
}

// Replacing a file takes only the folder's permission: one the user could
// not open for writing is refused as opening it would be.
bool MayWrite(const Target& t) {
  return !t.exists || faccessat(t.end.folder.fd, t.end.name.c_str(), W_OK,
                                AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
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

// Copies the finished temporary file over the file's own bytes (open as to).
// The space is reserved first, so a full disk or the file size limit fails
// before any old byte is touched, and the ending signals wait from the
// reservation until the copy is whole (a reservation alone already changes
// the file's size). On a copy-on-write file system, or after an I/O error,
// the copy can still fail part way: *touched then says the file may be
// damaged. Writing clears the set-user-ID and set-group-ID bits of a file not
// root's: its owner gets them back.
bool CopyInPlace(int from, int to, const struct stat& old, bool* touched) {
  *touched = false;
  struct stat status {};
  if (fstat(from, &status) != 0 || lseek(from, 0, SEEK_SET) != 0) return false;
  sigset_t signals = BlockEndingSignals();
  bool copied = true;
  int fault = posix_fallocate(to, 0, status.st_size);
  if (fault != 0) {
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
  struct stat now {};
  if (copied && fstat(to, &now) == 0 && (now.st_mode & 07777) != (old.st_mode & 07777)) {
    fchmod(to, old.st_mode & 07777);
  }
  errno = fault;
  return copied;
}

// Writes the picture into an open descriptor of the program's, at its own
// position: a copy of it, so that the program's own stays open.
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

// Writes the picture straight into a device or a FIFO, as a shell's
// redirection would: such a node is never replaced.
bool WriteIntoNode(const Target& t, PictureFormat format, const Picture& picture,
                   std::string* why) {
  HeldDescriptor node(OpenAtName(t, why));
  if (node.fd < 0 || !MayWriteInto(node.fd, why)) return false;
  return WriteIntoDescriptor(node.fd, format, picture, why);
}

// A new file for the picture: in the target's folder, or, for a file
// rewritten in place whose folder takes no new file, in the folder for
// temporary files. *folder is where it is, *shown that folder's name.
int MakePictureTemporary(const std::string& path, const Target& t, HeldDescriptor* elsewhere,
                         int* folder, std::string* shown) {
  *folder = t.end.folder.fd;
  *shown = FolderOf(path);
  int descriptor = MakeTemporary(*folder);
  if (descriptor >= 0 || t.way != Way::InPlace) return descriptor;
  const int fault = errno;
  const char* temporaries = std::getenv("TMPDIR");
  *shown = temporaries && *temporaries ? temporaries : "/tmp";
  *elsewhere = HeldDescriptor(open(shown->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  *folder = elsewhere->fd;
  descriptor = *folder < 0 ? -1 : MakeTemporary(*folder);
  errno = fault;
  return descriptor;
}

// A sticky folder lets only the owner of a file, or its own owner, replace
// the file: "Operation not permitted" alone does not say why.
std::string RenameReason(const std::string& path, const Target& t, int fault) {
  struct stat folder {};
  if (fault != EPERM || !t.exists || fstat(t.end.folder.fd, &folder) != 0 ||
      !(folder.st_mode & S_ISVTX)) {
    return std::strerror(fault);
  }
  return "the folder " + QuotedText(FolderOf(path)) +
         " is sticky: only the file's owner or the folder's may replace it: " +
         std::strerror(fault);
}

bool WriteFile(const std::string& path, const Target& t, PictureFormat format,
               const Picture& picture, std::string* error) {
  if (!MayWrite(t)) return (*error = Reason(path, std::strerror(errno)), false);
  const bool inPlace = t.way == Way::InPlace;
  std::string why;
  // The file rewritten in place is opened first: one the user could not open
  // fails before anything is made.
  HeldDescriptor into(inPlace ? OpenAtName(t, &why) : -1);
  if (inPlace && into.fd < 0) return (*error = Reason(path, why), false);

  HeldDescriptor elsewhere;
  int folder = -1;
  std::string shown;
  int descriptor = MakePictureTemporary(path, t, &elsewhere, &folder, &shown);
  FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
  if (!file) {
    int fault = errno;
    if (descriptor >= 0) {
      close(descriptor);
      SettleTemporary(folder, nullptr);
    }
    return (*error = FolderReason(path, fault), false);
  }
  if (!inPlace) TakeOverOwner(descriptor, t);
  bool written =
      format == PictureFormat::Png ? WritePng(file, picture, &why) : WritePpm(file, picture);
  if (written && std::fflush(file) != 0) written = false;
  if (why.empty() && !written) why = std::strerror(errno);
  if (written && !inPlace) TakeOverMode(descriptor, t);
  bool damaged = false;
  if (written && inPlace && !CopyInPlace(descriptor, into.fd, t.status, &damaged)) {
    written = false;
    why = std::strerror(errno);
  }
  if (inPlace && close(into.fd) != 0 && written) {
    written = false;
    damaged = true;
    why = std::strerror(errno);
  }
  into.fd = -1;
  if (std::fclose(file) != 0 && written) {
    written = false;
    why = std::strerror(errno);
  }
  // The file may be part new and part old: the temporary is then the only
  // whole copy of the new picture, and stays.
  const std::string kept = shown + "/" + pending.name;
  if (SettleTemporary(t.end.folder.fd, written && !inPlace ? &t.end.name : nullptr, damaged) != 0 &&
      written) {
    written = false;
    why = RenameReason(path, t, errno);
  }
  if (damaged) {
    why += "; it may be damaged, and the whole new picture is kept in " + QuotedText(kept);
  }
  if (!written) *error = Reason(path, why);
  return written;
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
  Target t;
  if (!FindTarget(path, &t, error)) return false;
  std::string why;
  if (t.way == Way::Descriptor) {
    if (MayWriteInto(t.end.descriptor, &why) &&
        WriteIntoDescriptor(t.end.descriptor, format, picture, &why)) {
      return true;
    }
    return (*error = Reason(path, why), false);
  }
  if (t.way == Way::Node) {
    if (WriteIntoNode(t, format, picture, &why)) return true;
    return (*error = Reason(path, why), false);
  }
  return WriteFile(path, t, format, picture, error);
}

bool CheckPictureFile(const std::string& path, std::string* error) {
  Target t;
  if (!FindTarget(path, &t, error)) return false;
  std::string why;
  if (t.way == Way::Descriptor) {
    if (MayWriteInto(t.end.descriptor, &why)) return true;
    return (*error = Reason(path, why), false);
  }
  // Opening a FIFO to try it would let its reader see the end of the data.
  if (t.way == Way::Node) {
    if (faccessat(t.end.folder.fd, t.end.name.c_str(), W_OK, AT_EACCESS) == 0) return true;
    return (*error = Reason(path, std::strerror(errno)), false);
  }
  if (!MayWrite(t)) return (*error = Reason(path, std::strerror(errno)), false);
  // A file rewritten in place needs no new file in its folder.
  if (t.way == Way::InPlace) return true;
  int descriptor = MakeTemporary(t.end.folder.fd);
  if (descriptor < 0) return (*error = FolderReason(path, errno), false);
  close(descriptor);
  SettleTemporary(t.end.folder.fd, nullptr);
  return true;
}

std::string PictureFileKey(const std::string& path) {
  Target t;
  std::string ignored;
  if (!FindTarget(path, &t, &ignored)) return "";
  struct stat status {};
  switch (t.way) {
    case Way::Descriptor:
      return fstat(t.end.descriptor, &status) == 0 ? FileKey(status) : "";
    case Way::InPlace:
    case Way::Node:
      return FileKey(t.status);
    case Way::Replace:
      // A file there may also be open as a descriptor the other output names.
      if (t.exists) return FileKey(t.status);
      break;
  }
  // A name to be made, or a link to be replaced, is told by its folder and the name.
  if (fstat(t.end.folder.fd, &status) != 0) return "";
  return FileKey(status) + "/" + t.end.name;
}

std::string FolderKey(const std::string& path) {
  PathEnd end;
  struct stat status {};
  if (FindPathEnd(path + "/.", &end) != 0 || fstat(end.folder.fd, &status) != 0) return "";
  return FileKey(status);
}

std::string FileKey(const struct stat& status) {
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

bool MakePictureFolder(const std::string& path, bool* made, std::string* error) {
  *made = false;
  PathEnd end;
  int fault = FindPathEnd(path, &end);
  if (fault == 0) {
    if (mkdirat(end.folder.fd, end.name.c_str(), 0777) == 0) return (*made = true);
    fault = errno;
  }
  if (fault == EEXIST) {
    // Already there: a folder, or a link to one that may be followed.
    fault = FindPathEnd(path + "/.", &end);
    if (fault == 0) return true;
  }
  *error = "cannot make the folder " + QuotedText(path) + ": " + PathFaultText(fault, end);
  return false;
}

void RemoveEmptyFolder(const std::string& path) {
  PathEnd end;
  if (FindPathEnd(path, &end) == 0) unlinkat(end.folder.fd, end.name.c_str(), AT_REMOVEDIR);
}
