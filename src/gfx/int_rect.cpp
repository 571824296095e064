#include "gfx/int_rect.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gfx/canvas.h"
#include "gfx/geometry.h"

namespace qo {
namespace {

using Run = std::pair<int32_t, int32_t>;  // columns [first, second)

// The rectangles' top and bottom edges within [top, bottom), with those two, sorted, each once.
std::vector<int32_t> band_edges(std::span<const IntRect> rects, int32_t top, int32_t bottom) {
  std::vector<int32_t> edges{top, bottom};
  for (const IntRect& r : rects) {
    edges.push_back(std::clamp(r.y0, top, bottom));
    edges.push_back(std::clamp(r.y1, top, bottom));
  }
  std::ranges::sort(edges);
  const auto [unique_end, end] = std::ranges::unique(edges);
  edges.erase(unique_end, end);
  return edges;
}

// The column runs of the rectangles spanning the whole band [top, bottom), sorted by their first column.
std::vector<Run> runs_spanning(std::span<const IntRect> rects, int32_t top, int32_t bottom) {
  std::vector<Run> runs;
  for (const IntRect& r : rects) {
    if (r.y0 <= top && r.y1 >= bottom && r.x0 < r.x1) runs.emplace_back(r.x0, r.x1);
  }
  std::ranges::sort(runs);
  return runs;
}

// Sorted runs with those that overlap or touch made one.
std::vector<Run> joined(const std::vector<Run>& sorted) {
  std::vector<Run> out;
  for (const Run& run : sorted) {
    if (!out.empty() && run.first <= out.back().second)
      out.back().second = std::max(out.back().second, run.second);
    else
      out.push_back(run);
  }
  return out;
}

}  // namespace

IntRect enclosing(const RectF& logical, float scale) {
  return IntRect{saturating_i32(std::floor(logical.x * scale)), saturating_i32(std::floor(logical.y * scale)),
                 saturating_i32(std::ceil((logical.x + logical.w) * scale)),
                 saturating_i32(std::ceil((logical.y + logical.h) * scale))};
}

std::vector<IntRect> minus(const IntRect& whole, std::span<const IntRect> holes) {
  std::vector<IntRect> pieces;
  if (whole.empty()) return pieces;
  const std::vector<int32_t> edges = band_edges(holes, whole.y0, whole.y1);
  for (size_t band = 0; band + 1 < edges.size(); ++band) {
    const int32_t top = edges[band];
    const int32_t bottom = edges[band + 1];
    int32_t x = whole.x0;
    for (const auto& [from, to] : runs_spanning(holes, top, bottom)) {
      if (from > x) pieces.push_back(IntRect{x, top, std::min(from, whole.x1), bottom});
      x = std::max(x, to);
      if (x >= whole.x1) break;
    }
    if (x < whole.x1) pieces.push_back(IntRect{x, top, whole.x1, bottom});
  }
  return pieces;
}

std::vector<IntRect> merged(std::span<const IntRect> rects) {
  std::vector<IntRect> present;
  for (const IntRect& r : rects) {
    if (!r.empty()) present.push_back(r);
  }
  std::vector<IntRect> out;
  if (present.empty()) return out;
  const auto top_of = std::ranges::min(present, {}, &IntRect::y0).y0;
  const auto bottom_of = std::ranges::max(present, {}, &IntRect::y1).y1;
  const std::vector<int32_t> edges = band_edges(present, top_of, bottom_of);
  std::vector<Run> above;       // the runs of the band above, when it ends where this one starts
  size_t above_first = 0;       // its rectangles in `out`, from here to the end
  for (size_t band = 0; band + 1 < edges.size(); ++band) {
    const int32_t top = edges[band];
    const int32_t bottom = edges[band + 1];
    std::vector<Run> runs = joined(runs_spanning(present, top, bottom));
    if (!runs.empty() && runs == above) {
      for (size_t i = above_first; i < out.size(); ++i) out[i].y1 = bottom;
      continue;
    }
    above_first = out.size();
    for (const auto& [from, to] : runs) out.push_back(IntRect{from, top, to, bottom});
    above = std::move(runs);
  }
  return out;
}

}  // namespace qo
