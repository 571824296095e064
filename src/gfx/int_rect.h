#pragma once
// The one integer rectangle of the program, in device pixels, half-open: x1 and y1 are exclusive. The toolkit's
// clip (ClipRect), the frame's changed rectangles (DirtyRect) and the window's copied and presented rectangles are
// all this type.
//
// The type and its inline operations need only the standard library: the platform layer, which links nothing of
// ours, takes them through this header for its window interface. The operations declared at the end are compiled
// into gfx and are not for the platform layer.
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace qo {

struct RectF;

struct IntRect {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;

  // The rectangle with its top-left pixel at (x, y), w by h pixels; edges beyond the int32 range are held at it.
  static constexpr IntRect at(int64_t x, int64_t y, int64_t w, int64_t h) {
    return IntRect{held(x), held(y), held(x + w), held(y + h)};
  }

  constexpr bool empty() const { return x0 >= x1 || y0 >= y1; }
  // Sizes of an empty rectangle are 0; a size past the int32 range is held at its largest value.
  constexpr int32_t width() const { return x1 > x0 ? held(int64_t{x1} - x0) : 0; }
  constexpr int32_t height() const { return y1 > y0 ? held(int64_t{y1} - y0) : 0; }
  constexpr int64_t area() const { return empty() ? 0 : (int64_t{x1} - x0) * (int64_t{y1} - y0); }
  constexpr bool contains(int64_t x, int64_t y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }

  bool operator==(const IntRect&) const = default;

 private:
  static constexpr int32_t held(int64_t v) {
    constexpr int64_t low = std::numeric_limits<int32_t>::min();
    constexpr int64_t high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v < low ? low : v > high ? high : v);
  }
};

// The part of `a` inside `b`. When they do not meet the result is empty and lies within `b`, at the place of `b`
// nearest to `a`: a rectangle clamped to a canvas stays on the canvas, its size never negative.
constexpr IntRect intersect(const IntRect& a, const IntRect& b) {
  const auto held_within = [](int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; };
  const int32_t right = b.x1 < b.x0 ? b.x0 : b.x1;  // an inverted `b` is empty at its start
  const int32_t bottom = b.y1 < b.y0 ? b.y0 : b.y1;
  const int32_t x0 = held_within(a.x0, b.x0, right);
  const int32_t y0 = held_within(a.y0, b.y0, bottom);
  return IntRect{x0, y0, held_within(a.x1, x0, right), held_within(a.y1, y0, bottom)};
}

// ---- compiled into gfx ----

// The device pixels a logical rectangle touches at `scale`: left and top floored, right and bottom ceiled, each
// held to the int32 range (NaN gives 0). Not clamped to any canvas: intersect for that.
IntRect enclosing(const RectF& logical, float scale);

// `whole` less the union of `holes`, as disjoint rectangles: the bands between the holes' top and bottom edges
// (within `whole`), each cut into the runs of columns that no hole spanning the whole band covers; top to bottom,
// left to right. Nothing for an empty `whole`.
std::vector<IntRect> minus(const IntRect& whole, std::span<const IntRect> holes);

// The union of the rectangles as disjoint ones, so each of its pixels lies in exactly one: bands top to bottom
// between the rectangles' edges, each band's runs of covered columns left to right (runs that touch or overlap
// made one), a band joined to the one above when their runs are the same. Empty rectangles add nothing.
std::vector<IntRect> merged(std::span<const IntRect> rects);

}  // namespace qo
