#pragma once
// The main screen's fixed geometry, logical px, written once: the window, the three element areas with the glass
// under them, the picture area and the header strip. The element layers, the bands a frame repaints and the glass
// panels the backdrop blurs all derive from this table, so they cannot disagree (a band narrower than its layer
// would leave stale pixels on screen with no error anywhere).
#include "gfx/geometry.h"

namespace qo {

// Logical size of the window; device pixels are these times the scale, rounded up.
inline constexpr float WINDOW_WIDTH = 1100.0f;
inline constexpr float WINDOW_HEIGHT = 660.0f;

// The glass panel under an element area: its corner radius and blur sigma.
struct GlassLook {
  float radius = 0.0f;
  float blur = 0.0f;
};

// One element area of the main screen. Its element layer covers it, its band (what a frame restores and presents
// when the layer was repainted) is it, and its glass lies under it. The right column's height comes from the
// layout: `h` is 0 there, and the column holds two glass panels (news, server) RIGHT_COLUMN_PANEL_GAP apart.
struct ElementArea {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  GlassLook glass;

  constexpr RectF rect() const { return RectF{x, y, w, h}; }
  constexpr RectF rect_with_height(float height) const { return RectF{x, y, w, height}; }
};

inline constexpr ElementArea HEADER_AREA{0.0f, 0.0f, WINDOW_WIDTH, 58.0f, {0.0f, 20.0f}};
inline constexpr ElementArea RIGHT_COLUMN_AREA{678.0f, 70.0f, 404.0f, 0.0f, {16.0f, 12.0f}};
inline constexpr ElementArea FOOTER_AREA{18.0f, 540.0f, 1064.0f, 104.0f, {16.0f, 12.0f}};
inline constexpr float RIGHT_COLUMN_PANEL_GAP = 10.0f;

// The area over the hero picture where the sparks, the rune, the logo and the countdown move.
inline constexpr RectF PICTURE_AREA{0.0f, 58.0f, 660.0f, 478.0f};

// The header strip repainted every frame, at the status pill's left end (its x comes from the layout), and the
// server dot's pulse drawn in it: a ring about a fixed centre in the strip, its radius growing from the smallest.
inline constexpr float HEADER_STRIP_TOP = 12.5f;
inline constexpr float HEADER_STRIP_WIDTH = 30.0f;
inline constexpr float HEADER_STRIP_HEIGHT = 32.0f;
inline constexpr float PULSE_CENTRE_X_IN_STRIP = 16.5f;
inline constexpr float PULSE_CENTRE_Y = 28.5f;
inline constexpr float PULSE_SMALLEST_RADIUS = 3.5f;
inline constexpr float PULSE_GROWTH = 7.0f;

// ---- what the frame painter relies on ------------------------------------------------------------------------

namespace screen_geometry_check {

constexpr bool overlap(const RectF& a, const RectF& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

constexpr bool holds(const RectF& outer, const RectF& inner, float margin) {
  return outer.x + margin <= inner.x && inner.x + inner.w + margin <= outer.x + outer.w &&
         outer.y + margin <= inner.y && inner.y + inner.h + margin <= outer.y + outer.h;
}

// The right column at its tallest: whatever the layout, it lies in these columns.
inline constexpr RectF RIGHT_COLUMN_AT_MOST = RIGHT_COLUMN_AREA.rect_with_height(WINDOW_HEIGHT);

// The pulse ring at its largest, and the strip around it (x relative to the strip's left edge).
inline constexpr float PULSE_LARGEST_RADIUS = PULSE_SMALLEST_RADIUS + PULSE_GROWTH;
inline constexpr RectF PULSE_AT_MOST{PULSE_CENTRE_X_IN_STRIP - PULSE_LARGEST_RADIUS,
                                     PULSE_CENTRE_Y - PULSE_LARGEST_RADIUS, 2.0f * PULSE_LARGEST_RADIUS,
                                     2.0f * PULSE_LARGEST_RADIUS};
inline constexpr RectF STRIP{0.0f, HEADER_STRIP_TOP, HEADER_STRIP_WIDTH, HEADER_STRIP_HEIGHT};
// One device pixel at the smallest scale (0.5): the ring's anti-aliased edge stays inside the strip too.
inline constexpr float ANTI_ALIAS_MARGIN = 2.0f;

}  // namespace screen_geometry_check

// A frame that takes a backdrop with glass the canvas already shows restores nothing inside the glass interiors:
// the picture area, drawn anew every frame, must lie outside every glass panel.
static_assert(!screen_geometry_check::overlap(PICTURE_AREA, HEADER_AREA.rect()));
static_assert(!screen_geometry_check::overlap(PICTURE_AREA, screen_geometry_check::RIGHT_COLUMN_AT_MOST));
static_assert(!screen_geometry_check::overlap(PICTURE_AREA, FOOTER_AREA.rect()));
// The header strip is what a frame restores of the header for the pulse: the ring never leaves it.
static_assert(screen_geometry_check::holds(screen_geometry_check::STRIP, screen_geometry_check::PULSE_AT_MOST,
                                           screen_geometry_check::ANTI_ALIAS_MARGIN));

}  // namespace qo
