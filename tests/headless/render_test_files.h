// What the renderer's tests need around files: a fresh folder, its listing,
// and the pictures decoded again (binary PPM by hand, PNG through libpng).
#pragma once

#include <dirent.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture_file.h"
#include "render_options.h"

// mkdtemp fills in the six X's of the pattern in place; when it fails, the result is an empty
// string.
inline std::string MakeScratchFolder() {
  std::string pattern = "/tmp/vennark-render-test-XXXXXX";
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

inline void RemoveScratchFolder(const std::string& folder) {
  // The length check skips the empty name of a failed MakeScratchFolder, so no rm -rf runs on it.
  if (folder.size() > 5) std::system(("rm -rf '" + folder + "'").c_str());
}

// Names in the folder, sorted, without "." and "..".
inline std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that can't be opened gives an empty list.
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // Sorting makes the listing comparable in tests, since readdir's order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file yields an empty string, because the failed stream gives an empty iterator
  // range.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A binary PPM with maxval 255 as the renderer writes it; an empty picture otherwise.
inline Picture DecodePpm(const std::string& path) {
  Picture picture;
  std::string bytes = ReadWholeFile(path);
  int width = 0, height = 0, maxval = 0, used = 0;
  // %n is not counted in sscanf's return, so 3 means all three numbers were read; used is the
  // offset just past the header, e.g. "P6\n5 3\n255\n" gives 11.
  if (std::sscanf(bytes.c_str(), "P6\n%d %d\n%d\n%n", &width, &height, &maxval, &used) != 3 ||
      maxval != 255 || width < 1 || height < 1) {
    return picture;
  }
  size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3u;
  // The data must fill the file exactly: for 5 x 3 that is 45 bytes after the header, 56 in all,
  // or the picture stays empty.
  if (bytes.size() != static_cast<size_t>(used) + size) return picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.assign(bytes.begin() + used, bytes.end());
  return picture;
}

inline Picture DecodePng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  // The format must be set before PNG_IMAGE_SIZE, which sizes the buffer at three bytes per pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return picture;
  picture.width = static_cast<int32_t>(image.width);
  picture.height = static_cast<int32_t>(image.height);
  picture.rgb = std::move(rgb);
  return picture;
}

inline Picture DecodePicture(const std::string& path) {
  // Every path not judged PNG is read as PPM.
  return PictureFormatOf(path) == PictureFormat::Png ? DecodePng(path) : DecodePpm(path);
}
