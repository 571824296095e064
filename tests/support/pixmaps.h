#pragma once
// Pixmaps in tests: one filled with a single word, and two compared pixel for pixel with a failure that says where
// they differ. Header only, for the suites that link gfx (the support library itself does not).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "gfx/pixmap.h"

namespace qo::test {

inline Pixmap filled(uint32_t width, uint32_t height, uint32_t word) {
  Pixmap pixmap = Pixmap::make(width, height);
  pixmap.fill_word(word);
  return pixmap;
}

// Equal pixmaps; else how many pixels differ, the box they lie in and the first of them.
inline ::testing::AssertionResult same_pixels(const Pixmap& shown, const Pixmap& expected) {
  if (shown.width() != expected.width() || shown.height() != expected.height())
    return ::testing::AssertionFailure() << "sizes differ";
  if (std::memcmp(shown.pixels().data(), expected.pixels().data(), shown.pixels().size_bytes()) == 0)
    return ::testing::AssertionSuccess();
  uint32_t count = 0;
  uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
  uint32_t first_x = 0, first_y = 0;
  for (uint32_t y = 0; y < shown.height(); ++y) {
    for (uint32_t x = 0; x < shown.width(); ++x) {
      if (shown.pixel(x, y) == expected.pixel(x, y)) continue;
      if (count++ == 0) {
        first_x = x;
        first_y = y;
      }
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  std::ostringstream text;  // one stream, so that the pixels are written in hexadecimal
  text << count << " pixels differ within x " << left << ".." << right << ", y " << top << ".." << bottom
       << "; the first, (" << first_x << ", " << first_y << "), is " << std::hex << shown.pixel(first_x, first_y)
       << " instead of " << expected.pixel(first_x, first_y);
  return ::testing::AssertionFailure() << text.str();
}

}  // namespace qo::test
