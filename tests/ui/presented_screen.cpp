/*
 * Models the display for tests. present copies each presented rectangle, clipped to the canvas,
 * into the held copy, then compares that copy with the canvas. Any pixel that still differs was
 * changed outside the rectangles; after reporting, the copy is reset to the canvas.
 */
#include "ui/presented_screen.h"

#include <algorithm>
#include <cstdint>

namespace qo::test {
namespace {

// The part of r inside a width x height canvas, as edges (x1 <= x0 or y1 <= y0 when they do not meet).
struct Edges {
  int64_t x0, y0, x1, y1;
};

Edges clamped(const DirtyRect& r, uint32_t width, uint32_t height) {
  // Edges are clamped into the canvas, so an x1 of 3000 on a 1100-wide canvas becomes 1100.
  return Edges{std::clamp<int64_t>(r.x0, 0, width), std::clamp<int64_t>(r.y0, 0, height),
               std::clamp<int64_t>(r.x1, 0, width), std::clamp<int64_t>(r.y1, 0, height)};
}

void copy_presented(Pixmap& shown, const Pixmap& canvas, std::span<const DirtyRect> rects) {
  for (const DirtyRect& r : rects) {
    const Edges e = clamped(r, canvas.width(), canvas.height());
    // A rectangle that is empty or lies off the canvas copies nothing; if y0 >= y1, the row loop
    // runs zero times.
    if (e.x0 >= e.x1) continue;
    for (int64_t y = e.y0; y < e.y1; ++y) {
      const auto row = static_cast<uint32_t>(y);
      std::copy(canvas.row(row) + e.x0, canvas.row(row) + e.x1, shown.row(row) + e.x0);
    }
  }
}

}  // namespace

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
