#include "ui/presented_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace qo::test {
namespace {

// The part of r inside a width x height canvas, as edges (x1 <= x0 or y1 <= y0 when they do not meet).
struct Edges {
  int64_t x0, y0, x1, y1;
};

Edges clamped(const DirtyRect& r, uint32_t width, uint32_t height) {
  return Edges{std::clamp<int64_t>(r.x0, 0, width), std::clamp<int64_t>(r.y0, 0, height),
               std::clamp<int64_t>(r.x1, 0, width), std::clamp<int64_t>(r.y1, 0, height)};
}

void copy_presented(Pixmap& shown, const Pixmap& canvas, std::span<const DirtyRect> rects) {
  for (const DirtyRect& r : rects) {
    const Edges e = clamped(r, canvas.width(), canvas.height());
    if (e.x0 >= e.x1) continue;
    for (int64_t y = e.y0; y < e.y1; ++y) {
      const auto row = static_cast<uint32_t>(y);
      std::copy(canvas.row(row) + e.x0, canvas.row(row) + e.x1, shown.row(row) + e.x0);
    }
  }
}

}  // namespace

::testing::AssertionResult same_pixels(const Pixmap& shown, const Pixmap& expected) {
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

::testing::AssertionResult PresentedScreen::present(const Pixmap& canvas, std::span<const DirtyRect> rects) {
  const bool same_size = shown_ && shown_->width() == canvas.width() && shown_->height() == canvas.height();
  if (!same_size) {
    shown_ = canvas;
    return ::testing::AssertionSuccess();
  }
  copy_presented(*shown_, canvas, rects);
  ::testing::AssertionResult same = same_pixels(*shown_, canvas);
  if (same) return same;
  std::copy_n(canvas.pixels().data(), canvas.pixel_count(), shown_->pixels().data());
  return ::testing::AssertionFailure() << "changed outside the presented rectangles, stale on screen: "
                                       << same.message();
}

}  // namespace qo::test
