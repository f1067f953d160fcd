// The memory device's 32-bit pixels as the words the tests compare: red, green
// and blue, without the unused top byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// The width x height pixels from the top left of rows `pitch` bytes apart.
inline std::vector<uint32_t> PictureWords(const uint8_t* pixels, int32_t pitch, int32_t width,
                                          int32_t height) {
  std::vector<uint32_t> words;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t word;
      std::memcpy(&word, pixels + static_cast<size_t>(y) * pitch + x * 4, 4);
      words.push_back(word & 0x00FFFFFFu);
    }
  }
  return words;
}
