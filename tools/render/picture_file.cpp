// Writes pictures through a temporary file beside the target and a rename, so
// that readers never see half a picture and a failure leaves nothing behind.
#include "picture_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "render_options.h"

namespace {
struct TemporaryNames {
  uint32_t made;
};
TemporaryNames names;

std::string Reason(const std::string& path, const char* why) {
  return "cannot write " + QuotedText(path) + ": " + why;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string TemporaryNameFor(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return FolderOf(path) + "/." + base + ".tmp-" + std::to_string(getpid()) + "-" +
         std::to_string(++names.made);
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

FILE* OpenTemporary(const std::string& temporary) {
  int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  FILE* file = fdopen(descriptor, "wb");
  if (!file) close(descriptor);
  return file;
}

bool WritePpm(FILE* file, const Picture& picture) {
  if (std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height) < 0) return false;
  return std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), file) == picture.rgb.size();
}

bool WritePng(FILE* file, const Picture& picture, std::string* why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  int written = png_image_write_to_stdio(&image, file, 0, picture.rgb.data(),
                                         static_cast<png_int_32>(picture.width) * 3, nullptr);
  if (!written) *why = image.message;
  png_image_free(&image);
  return written != 0;
}
}  // namespace

bool WritePictureFile(const std::string& path, const Picture& picture, std::string* error) {
  PictureFormat format = PictureFormatOf(path);
  if (format == PictureFormat::Unknown)
    return (*error = Reason(path, "not a .png or .ppm name"), false);
  size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3u;
  if (picture.width < 1 || picture.height < 1 || picture.rgb.size() != bytes) {
    *error = Reason(path, "there is no picture to write");
    return false;
  }
  if (IsFolder(path)) return (*error = Reason(path, "it is a folder"), false);

  std::string temporary = TemporaryNameFor(path);
  FILE* file = OpenTemporary(temporary);
  if (!file) return (*error = Reason(path, std::strerror(errno)), false);
  std::string why;
  bool written =
      format == PictureFormat::Png ? WritePng(file, picture, &why) : WritePpm(file, picture);
  if (written && std::fflush(file) != 0) written = false;
  if (why.empty() && !written) why = std::strerror(errno);
  if (std::fclose(file) != 0 && written) {
    written = false;
    why = std::strerror(errno);
  }
  if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    why = std::strerror(errno);
  }
  if (!written) {
    unlink(temporary.c_str());
    *error = Reason(path, why.c_str());
  }
  return written;
}

bool CheckPictureFile(const std::string& path, std::string* error) {
  if (IsFolder(path)) return (*error = Reason(path, "it is a folder"), false);
  std::string temporary = TemporaryNameFor(path);
  FILE* file = OpenTemporary(temporary);
  if (!file) return (*error = Reason(path, std::strerror(errno)), false);
  std::fclose(file);
  unlink(temporary.c_str());
  return true;
}
