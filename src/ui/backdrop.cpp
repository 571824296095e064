#include "ui/backdrop.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "gfx/canvas.h"
#include "gfx/image_blit.h"
#include "gfx/pixel_spans.h"
#include "ui/easing.h"
#include "ui/layers.h"

namespace qo {
namespace {

// The ground under the hero picture, and how much of the picture shows through.
constexpr uint32_t BACKGROUND_GROUND = pack_argb(255, 6, 10, 9);
constexpr float HERO_OPACITY = 0.55f;
constexpr float ZOOM_HALF_PERIOD_SECS = 18.0f;
// The point the zoom keeps in place: the one that splits the window as the cover fit splits the picture's
// overflow (half left, 30 % above). Zooming about it, the picture covers the window at every zoom from 1 up;
// about the window's centre, a picture of the window's shape would leave a strip at the top below zoom 1.03.
constexpr float ZOOM_CENTRE_X = WINDOW_WIDTH * HERO_OVERFLOW_LEFT;
constexpr float ZOOM_CENTRE_Y = WINDOW_HEIGHT * HERO_OVERFLOW_ABOVE;

// What the background is drawn from: the hero layer where the zoom places it, and the overlay.
struct BackgroundSources {
  const Pixmap& hero;
  const Pixmap& overlay;
  HeroPlacement at;
};

// The hero's draw over the target's columns x0..x1-1, every row.
std::unique_ptr<ScaledImageRows> hero_columns(const Pixmap& target, const BackgroundSources& sources, int32_t x0,
                                              int32_t x1) {
  const ClipRect columns{x0, 0, x1, static_cast<int32_t>(std::min<uint32_t>(target.height(), INT32_MAX))};
  return std::make_unique<ScaledImageRows>(sources.hero, target.width(), target.height(), sources.at.x,
                                           sources.at.y, sources.at.factor, sources.at.factor, HERO_OPACITY, true,
                                           columns);
}

// The background inside `area` (within the target), a row at a time: the ground, the hero's row (`hero` draws the
// area's columns) and the overlay's row laid while the row is still in cache. Each pixel is what a draw of the
// whole frame gives it.
void draw_background_within(Pixmap& target, const BackgroundSources& sources, ScaledImageRows& hero,
                            const ClipRect& area) {
  if (area.x0 >= area.x1 || area.y0 >= area.y1) return;
  const Pixmap& overlay = sources.overlay;
  const auto x0 = static_cast<uint32_t>(area.x0);
  const auto width = static_cast<size_t>(area.x1 - area.x0);
  const uint32_t overlay_end = std::min<uint32_t>(overlay.width(), static_cast<uint32_t>(area.x1));
  const size_t overlay_width = overlay_end > x0 ? overlay_end - x0 : 0;
  for (auto y = static_cast<uint32_t>(area.y0); y < static_cast<uint32_t>(area.y1); ++y) {
    uint32_t* row = target.row(y);
    // With the target and the hero's rows streaming too, the overlay's next row is asked for ahead.
    if (y + 1 < overlay.height() && overlay_width > 0) prefetch_words(overlay.row(y + 1) + x0, overlay_width);
    fill_span(row + x0, BACKGROUND_GROUND, width);
    hero.draw_row(static_cast<int32_t>(y), row);
    if (y < overlay.height() && overlay_width > 0) blend_span_over(row + x0, overlay.row(y) + x0, overlay_width);
  }
}


bool floats_differ(float a, float b) { return !(a == b); }

}  // namespace

float background_zoom(double t) {
  const double p = t / ZOOM_HALF_PERIOD_SECS;
  double f = p - std::trunc(p);
  if (std::fmod(std::floor(p), 2.0) != 0.0) f = 1.0 - f;
  const float eased = ease_in_out(static_cast<float>(std::clamp(f, 0.0, 1.0)));
  return 1.02f + 0.06f * eased;
}

HeroPlacement hero_placement(float hero_x, float hero_y, float scale, float zoom) {
  const float factor = zoom / HERO_ZOOM_RESERVE;
  return HeroPlacement{((hero_x - ZOOM_CENTRE_X) * factor + ZOOM_CENTRE_X) * scale,
                       ((hero_y - ZOOM_CENTRE_Y) * factor + ZOOM_CENTRE_Y) * scale, factor};
}

float background_shift_px(float scale, float zoom_a, float zoom_b) {
  // A picture point shown at window point p at zoom a shows at c + (p - c) * b / a at zoom b.
  const float reach_x = std::max(ZOOM_CENTRE_X, WINDOW_WIDTH - ZOOM_CENTRE_X);
  const float reach_y = std::max(ZOOM_CENTRE_Y, WINDOW_HEIGHT - ZOOM_CENTRE_Y);
  return std::hypot(reach_x, reach_y) * std::fabs(zoom_b / zoom_a - 1.0f) * scale;
}

bool backdrop_request_due(const std::optional<BackdropAsked>& last, double t, std::span<const PanelBackdrop> panels,
                          float scale) {
  if (!last) return true;
  if (!(std::fabs(t - last->t) < BACKDROP_REFRESH_SECS)) return true;
  if (panel_lists_differ(panels, last->panels)) return true;
  return !(background_shift_px(scale, background_zoom(last->t), background_zoom(t)) < BACKGROUND_SHIFT_LIMIT_PX);
}

// The ground, the hero layer and the overlay are laid one row at a time while the row is in cache, so the canvas
// (11.6 MB at scale 2) goes through memory once rather than once a layer. The pixels are those of filling the
// frame, drawing the hero with draw_image_scaled and blending the overlay with blend_pixmap_opacity. The ground is
// laid under the hero everywhere: at 55 % no hero pixel is opaque (alpha 140 at most), so each keeps at least
// 115/256 of it.
void draw_animated_background(Pixmap& target, const Pixmap& hero_layer, float scale, float hero_x, float hero_y,
                              const Pixmap& overlay, double t, std::span<const ClipRect> left_alone) {
  const HeroPlacement at = hero_placement(hero_x, hero_y, scale, background_zoom(t));
  const BackgroundSources sources{hero_layer, overlay, at};
  const ClipRect whole = full_clip(target);
  if (left_alone.empty()) {
    draw_background_within(target, sources, *hero_columns(target, sources, whole.x0, whole.x1), whole);
    return;
  }
  // Bands around the glass repeat the same runs of columns: each run's column table is made once.
  std::map<std::pair<int32_t, int32_t>, std::unique_ptr<ScaledImageRows>> heroes;
  for (const ClipRect& area : minus(whole, left_alone)) {
    std::unique_ptr<ScaledImageRows>& hero = heroes[{area.x0, area.x1}];
    if (!hero) hero = hero_columns(target, sources, area.x0, area.x1);
    draw_background_within(target, sources, *hero, area);
  }
}

bool panel_lists_differ(std::span<const PanelBackdrop> a, std::span<const PanelBackdrop> b) {
  if (a.size() != b.size()) return true;
  for (size_t i = 0; i < a.size(); ++i) {
    const PanelBackdrop& p = a[i];
    const PanelBackdrop& q = b[i];
    if (floats_differ(p.x, q.x) || floats_differ(p.y, q.y) || floats_differ(p.w, q.w) || floats_differ(p.h, q.h) ||
        floats_differ(p.radius, q.radius) || floats_differ(p.blur, q.blur)) {
      return true;
    }
  }
  return false;
}

}  // namespace qo
