#include "ui/glass_panels.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gfx/blur.h"
#include "gfx/canvas.h"
#include "gfx/image_blit.h"
#include "gfx/paint.h"
#include "gfx/path.h"
#include "gfx/pixel_spans.h"
#include "gfx/rasterizer.h"
#include "gfx/shapes.h"

namespace qo {
namespace {

// Panels are blurred at a quarter of their size.
constexpr int32_t REDUCTION = 4;

int32_t ceil_div(int32_t value, int32_t divisor) { return (value + divisor - 1) / divisor; }

// Channel sums of up to 16 pixels in the packed pair form: blue and red in the 16-bit halves of `low`, green and
// alpha in those of `high` (16 x 255 fits in 16 bits).
struct BlockSums {
  uint32_t low = 0;
  uint32_t high = 0;

  void add(uint32_t p) {
    low += p & PAIR_MASK;
    high += (p >> 8) & PAIR_MASK;
  }
  uint32_t rounded_mean(uint32_t n) const {
    const auto mean = [n](uint32_t sum) { return (sum + n / 2) / n; };
    return pack_argb(mean(high >> 16), mean(low >> 16), mean(high & 0xFFFF), mean(low & 0xFFFF));
  }
};

// The panel's rounded rectangle in the pixels of its cut.
struct CutOutline {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  float radius = 0.0f;
};

CutOutline cut_outline(const PanelCut& cut, float scale, const PanelBackdrop& panel) {
  return CutOutline{panel.x * scale - static_cast<float>(cut.rect.x0),
                    panel.y * scale - static_cast<float>(cut.rect.y0),
                    panel.w * scale, panel.h * scale, panel.radius * scale};
}

// Everything outside the panel's rounded rectangle cleared, with an anti-aliased edge; false when the rectangle
// has no finite outline. The image holds rows band_top onwards of a whole image whole_width x whole_height, in
// whose pixels the rectangle is given: the rasteriser covers pixels alike under whole-pixel moves, so a band cut so
// holds the rows the whole image cut at once holds.
bool cut_to_rounded_rect(Pixmap& image, uint32_t whole_width, uint32_t whole_height, uint32_t band_top,
                         const CutOutline& outline) {
  const auto rounded = rounded_rect_path(outline.x, outline.y, outline.w, outline.h, outline.radius);
  if (!rounded) return false;
  PathBuilder builder;
  builder.push_rect(-1.0f, -1.0f, static_cast<float>(whole_width) + 2.0f, static_cast<float>(whole_height) + 2.0f);
  builder.push_path(*rounded);
  const auto outside = builder.finish();
  if (!outside) return false;
  const Transform to_band =
      band_top == 0 ? Transform::identity() : Transform::from_translate(0.0f, -static_cast<float>(band_top));
  fill_path(image, *outside, Paint{COLOR_BLACK, true, BlendMode::Clear}, FillRule::EvenOdd, to_band);
  return true;
}

// The quarter-size image of the frame behind the cut, blurred.
Pixmap blurred_small_image(const Pixmap& frame, const PanelCut& cut) {
  Pixmap small = reduce_quarter(frame, cut.rect);
  gaussian_blur(small, cut.sigma);
  return small;
}

// Rows of a kept panel are worked through this many at a time: two such bands are all it holds at full size.
constexpr uint32_t KEPT_PANEL_BAND_ROWS = 32;

// Source-over of a sample whose alpha is at least this is the sample itself (the destination is weighted by at most
// 1/256 and truncated), so such samples may be written rather than blended.
constexpr uint32_t OPAQUE_ENOUGH_ALPHA = 254;

bool every_alpha_at_least(const Pixmap& image, uint32_t alpha) {
  return std::ranges::all_of(image.pixels(), [alpha](uint32_t p) { return pixel_alpha(p) >= alpha; });
}

}  // namespace

std::optional<PanelCut> panel_cut(uint32_t frame_width, uint32_t frame_height, float scale,
                                  const PanelBackdrop& panel) {
  PanelCut cut;
  const IntRect frame = IntRect::at(0, 0, frame_width, frame_height);
  cut.rect = intersect(enclosing(RectF{panel.x, panel.y, panel.w, panel.h}, scale), frame);
  if (cut.rect.empty()) return std::nullopt;
  cut.small_width = static_cast<uint32_t>(ceil_div(cut.rect.width(), REDUCTION));
  cut.small_height = static_cast<uint32_t>(ceil_div(cut.rect.height(), REDUCTION));
  cut.sigma = panel.blur * scale / static_cast<float>(REDUCTION);
  return cut;
}

Pixmap reduce_quarter(const Pixmap& frame, const IntRect& area) {
  const auto [left, top, right, bottom] = area;
  const auto small_width = static_cast<uint32_t>(std::max(ceil_div(right - left, REDUCTION), 1));
  const auto small_height = static_cast<uint32_t>(std::max(ceil_div(bottom - top, REDUCTION), 1));
  Pixmap small = Pixmap::make(small_width, small_height);
  if (right <= left || bottom <= top) return small;
  const int32_t whole_blocks = (right - left) / REDUCTION;
  std::vector<BlockSums> sums(small_width);
  for (uint32_t j = 0; j < small_height; ++j) {
    const int32_t row_begin = top + static_cast<int32_t>(j) * REDUCTION;
    const int32_t row_end = std::min(row_begin + REDUCTION, bottom);
    std::fill(sums.begin(), sums.end(), BlockSums{});
    for (int32_t y = row_begin; y < row_end; ++y) {
      const uint32_t* row = frame.row(static_cast<uint32_t>(y)) + left;
      for (int32_t i = 0; i < whole_blocks; ++i) {
        BlockSums& block = sums[static_cast<size_t>(i)];
        for (int32_t c = 0; c < REDUCTION; ++c) block.add(row[i * REDUCTION + c]);
      }
      if (static_cast<uint32_t>(whole_blocks) < small_width) {  // a last, narrower block
        BlockSums& last = sums[static_cast<size_t>(whole_blocks)];
        for (int32_t x = whole_blocks * REDUCTION; x < right - left; ++x) last.add(row[x]);
      }
    }
    const auto rows = static_cast<uint32_t>(row_end - row_begin);
    uint32_t* out = small.row(j);
    for (uint32_t i = 0; i < small_width; ++i) {
      const int32_t col_begin = left + static_cast<int32_t>(i) * REDUCTION;
      const auto cols = static_cast<uint32_t>(std::min(col_begin + REDUCTION, right) - col_begin);
      out[i] = sums[i].rounded_mean(cols * rows);
    }
  }
  return small;
}

std::optional<PanelImage> draw_panel(const Pixmap& frame, float scale, const PanelBackdrop& panel) {
  const auto cut = panel_cut(frame.width(), frame.height(), scale, panel);
  if (!cut) return std::nullopt;
  const Pixmap small = blurred_small_image(frame, *cut);
  const auto width = static_cast<uint32_t>(cut->rect.width());
  const auto height = static_cast<uint32_t>(cut->rect.height());
  Pixmap image = Pixmap::make(width, height);
  const ClipRect whole{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  const auto factor = static_cast<float>(REDUCTION);
  draw_image_scaled(small, image, 0.0f, 0.0f, factor, factor, 1.0f, false, whole);
  if (!cut_to_rounded_rect(image, width, height, 0, cut_outline(*cut, scale, panel))) {
    return std::nullopt;
  }
  return PanelImage{cut->rect.x0, cut->rect.y0, std::move(image)};
}

std::vector<PanelImage> draw_panels(const Pixmap& frame, float scale, std::span<const PanelBackdrop> panels) {
  std::vector<PanelImage> images;
  images.reserve(panels.size());
  for (const PanelBackdrop& panel : panels) {
    if (auto image = draw_panel(frame, scale, panel)) images.push_back(std::move(*image));
  }
  return images;
}

std::optional<ClipRect> opaque_interior(const KeptPanel& panel) {
  const auto width = static_cast<uint32_t>(panel.cut.width());
  const auto height = static_cast<uint32_t>(panel.cut.height());
  if (!panel.opaque_enough || width == 0 || height == 0) return std::nullopt;
  // The edge runs of each row of the cut (they come in row order): every other pixel is written, not blended.
  std::vector<size_t> row_runs(size_t{height} + 1, panel.edge_runs.size());
  for (size_t i = panel.edge_runs.size(); i-- > 0;) row_runs[panel.edge_runs[i].row] = i;
  for (size_t row = height; row-- > 0;) row_runs[row] = std::min(row_runs[row], row_runs[row + 1]);
  const auto runs_of = [&](uint32_t row) {
    return std::span<const KeptPanel::Run>(panel.edge_runs).subspan(row_runs[row], row_runs[row + 1] - row_runs[row]);
  };
  const uint32_t middle_row = height / 2;
  uint32_t left = 0;
  uint32_t right = width;
  const uint32_t middle_column = width / 2;
  for (const KeptPanel::Run& run : runs_of(middle_row)) {
    if (run.first + run.count <= middle_column) left = std::max(left, run.first + run.count);
    else if (run.first > middle_column) right = std::min(right, run.first);
    else return std::nullopt;  // the centre itself is an edge pixel
  }
  const auto clear = [&](uint32_t row) {
    return std::ranges::none_of(runs_of(row), [&](const KeptPanel::Run& run) {
      return run.first < right && run.first + run.count > left;
    });
  };
  uint32_t top = middle_row;
  uint32_t bottom = middle_row + 1;
  while (top > 0 && clear(top - 1)) --top;
  while (bottom < height && clear(bottom)) ++bottom;
  const IntRect& cut = panel.cut;
  return ClipRect{cut.x0 + static_cast<int32_t>(left), cut.y0 + static_cast<int32_t>(top),
                  cut.x0 + static_cast<int32_t>(right), cut.y0 + static_cast<int32_t>(bottom)};
}

std::vector<ClipRect> opaque_interiors(std::span<const KeptPanel> panels) {
  std::vector<ClipRect> interiors;
  for (const KeptPanel& panel : panels) {
    if (const auto interior = opaque_interior(panel)) interiors.push_back(*interior);
  }
  return interiors;
}

void composite_panels(Pixmap& frame, std::span<const PanelImage> images) {
  for (const PanelImage& panel : images) blend_pixmap_opacity(frame, panel.image, 1.0f, panel.x, panel.y);
}

std::optional<KeptPanel> keep_panel(const Pixmap& frame, float scale, const PanelBackdrop& panel) {
  const auto cut = panel_cut(frame.width(), frame.height(), scale, panel);
  if (!cut) return std::nullopt;
  KeptPanel kept;
  kept.cut = cut->rect;
  const auto width = static_cast<uint32_t>(cut->rect.width());
  const auto height = static_cast<uint32_t>(cut->rect.height());
  kept.small = blurred_small_image(frame, *cut);
  kept.opaque_enough = every_alpha_at_least(kept.small, OPAQUE_ENOUGH_ALPHA);
  // The glass band by band: enlarged, then cut; the pixels the cut changed are kept as they are.
  const CutOutline outline = cut_outline(*cut, scale, panel);
  const auto factor = static_cast<float>(REDUCTION);
  for (uint32_t top = 0; top < height; top += KEPT_PANEL_BAND_ROWS) {
    const uint32_t rows = std::min(KEPT_PANEL_BAND_ROWS, height - top);
    Pixmap enlarged = Pixmap::make(width, rows);
    draw_image_scaled(kept.small, enlarged, 0.0f, -static_cast<float>(top), factor, factor, 1.0f, false,
                      full_clip(enlarged));
    Pixmap glass = enlarged;
    if (!cut_to_rounded_rect(glass, width, height, top, outline)) {
      return std::nullopt;
    }
    for (uint32_t j = 0; j < rows; ++j) {
      const uint32_t* sample = enlarged.row(j);
      const uint32_t* cut_pixel = glass.row(j);
      for (uint32_t i = 0; i < width;) {
        if (sample[i] == cut_pixel[i]) {
          ++i;
          continue;
        }
        const uint32_t first = i;
        while (i < width && sample[i] != cut_pixel[i]) ++i;
        kept.edge_runs.push_back(KeptPanel::Run{top + j, first, i - first});
        kept.edge_pixels.insert(kept.edge_pixels.end(), cut_pixel + first, cut_pixel + i);
      }
    }
  }
  kept.edge_runs.shrink_to_fit();
  kept.edge_pixels.shrink_to_fit();
  return kept;
}

std::vector<KeptPanel> keep_panels(const Pixmap& frame, float scale, std::span<const PanelBackdrop> panels) {
  std::vector<KeptPanel> kept;
  kept.reserve(panels.size());
  for (const PanelBackdrop& panel : panels) {
    if (auto one = keep_panel(frame, scale, panel)) kept.push_back(std::move(*one));
  }
  return kept;
}

namespace {

// The part of an edge run of a kept panel that lies inside `inside` (the frame's part of the cut): its frame row and
// columns [begin, end); empty when none of it does.
struct RunInFrame {
  int64_t row = 0;
  int64_t begin = 0;
  int64_t end = 0;
  bool empty() const { return begin >= end; }
};

RunInFrame run_in_frame(const KeptPanel& panel, const KeptPanel::Run& run, const ClipRect& inside) {
  const int64_t row = int64_t{panel.cut.y0} + run.row;
  if (row < inside.y0 || row >= inside.y1) return RunInFrame{};
  return RunInFrame{row, std::max<int64_t>(int64_t{panel.cut.x0} + run.first, inside.x0),
                    std::min<int64_t>(int64_t{panel.cut.x0} + run.first + run.count, inside.x1)};
}

}  // namespace

void composite_kept_panels(Pixmap& frame, std::span<const KeptPanel> panels, std::span<const ClipRect> left_alone) {
  std::vector<uint32_t> edges;
  for (const KeptPanel& panel : panels) {
    // The edge pixels are composited first, into a copy, while the frame still holds the background under them;
    // the enlarged glass then covers the cut, and the edge pixels go back over it.
    const ClipRect inside = intersect(panel.cut, full_clip(frame));
    if (inside.empty()) continue;
    edges.clear();
    size_t next = 0;
    for (const KeptPanel::Run& run : panel.edge_runs) {
      const RunInFrame part = run_in_frame(panel, run, inside);
      if (!part.empty()) {
        const uint32_t* under = frame.row(static_cast<uint32_t>(part.row)) + part.begin;
        const size_t at = edges.size();
        edges.insert(edges.end(), under, under + (part.end - part.begin));
        blend_span_over(edges.data() + at, panel.edge_pixels.data() + next + (part.begin - panel.cut.x0 - run.first),
                        static_cast<size_t>(part.end - part.begin));
      }
      next += run.count;
    }
    const auto factor = static_cast<float>(REDUCTION);
    for (const ClipRect& area : minus(inside, left_alone)) {
      draw_image_scaled(panel.small, frame, static_cast<float>(panel.cut.x0), static_cast<float>(panel.cut.y0), factor,
                        factor, 1.0f, !panel.opaque_enough, area);
    }
    const uint32_t* composed = edges.data();
    for (const KeptPanel::Run& run : panel.edge_runs) {
      const RunInFrame part = run_in_frame(panel, run, inside);
      if (part.empty()) continue;
      std::copy_n(composed, part.end - part.begin, frame.row(static_cast<uint32_t>(part.row)) + part.begin);
      composed += part.end - part.begin;
    }
  }
}

std::vector<PanelBackdrop> main_panel_backdrops(const MainLayout& layout) {
  const auto glass = [](const RectF& r, const GlassLook& look) {
    return PanelBackdrop{r.x, r.y, r.w, r.h, look.radius, look.blur};
  };
  const ElementArea& column = RIGHT_COLUMN_AREA;
  return {
      glass(HEADER_AREA.rect(), HEADER_AREA.glass),
      glass(RectF{column.x, column.y, column.w, layout.news_panel_height}, column.glass),
      glass(RectF{column.x, layout.server_panel_y, column.w, layout.server_panel_height}, column.glass),
      glass(FOOTER_AREA.rect(), FOOTER_AREA.glass),
  };
}

}  // namespace qo
