#pragma once
// The window's backdrop: the slowly zooming hero picture under the darkening overlay, with glass panels on it
// (glass_panels.h). Drawing it is too slow for every frame on the window's thread, so once the intro has run a
// worker thread draws it on request (backdrop_worker.h); before that the frame painter draws it itself with the
// same functions. This file: the zoom, when the window asks for a new backdrop, and the background's drawing.
#include <cstdint>
#include <optional>
#include <span>

#include "gfx/image_blit.h"
#include "gfx/pixmap.h"
#include "ui/ui_state.h"

namespace qo {

// Unchanged panels are drawn again at most this often; in between the glass shows an older background's blur.
inline constexpr double BACKDROP_REFRESH_SECS = 1.0;
// A new backdrop is asked for once the zoom would move some point of the picture this far (device px) from where
// the last one asked for shows it: between requests the picture stays closer than this to the exact one.
inline constexpr float BACKGROUND_SHIFT_LIMIT_PX = 0.25f;
// Canvas-sized background frames the window's thread and the worker share: the one shown and one being painted
// (or ready). The window asks the worker for a new frame only while fewer exist, else it waits for a spare; it
// takes a ready reply before it asks, so the frame the reply replaced goes straight back with the request.
inline constexpr uint32_t BACKDROP_FRAMES_IN_FLIGHT = 2;

// --- the zoom, and when to ask for a new backdrop ------------------------------------------------------------

// The background's zoom at UI clock t: 1.02 to 1.08 and back, ease-in-out, 18 s each way.
float background_zoom(double t);

// Where the hero layer is drawn at a zoom: its device top-left corner and the factor it is scaled by. The layer
// holds the picture at zoom 1.08, so it is scaled by zoom / 1.08 about (550, 198), the point that divides the
// window as the cover fit divides the picture's overflow; the picture then covers the window at every zoom.
struct HeroPlacement {
  float x = 0.0f;
  float y = 0.0f;
  float factor = 1.0f;
};
HeroPlacement hero_placement(float hero_x, float hero_y, float scale, float zoom);

// The farthest any point of the picture inside the window moves, in device px, when the zoom goes from zoom_a to
// zoom_b: the zoom scales the picture about a fixed point, so the window corner farthest from it moves most.
float background_shift_px(float scale, float zoom_a, float zoom_b);

// Whether the window asks the worker for a backdrop at UI clock t: none was asked for yet, the picture at t lies
// BACKGROUND_SHIFT_LIMIT_PX or more from the last one asked for, that one's glass is BACKDROP_REFRESH_SECS old,
// or the panels changed. Otherwise the last backdrop stands: it differs from the one of t by less than the limit.
bool backdrop_request_due(const std::optional<BackdropAsked>& last, double t, std::span<const PanelBackdrop> panels,
                          float scale);

// True when a panel list differs from another: another length, or any field unequal (NaN is unequal).
bool panel_lists_differ(std::span<const PanelBackdrop> a, std::span<const PanelBackdrop> b);

// --- the background -------------------------------------------------------------------------------------------

// Paints the whole target: the near-black ground, the hero layer at 55 % at the zoom of t, the overlay on top
// (its top-left pixel at the target's). Neither layer may be the target itself. Pixels inside the `left_alone`
// rectangles (where opaque glass will replace them) are not touched.
void draw_animated_background(Pixmap& target, const Pixmap& hero_layer, float scale, float hero_x, float hero_y,
                              const Pixmap& overlay, double t, std::span<const ClipRect> left_alone = {});

}  // namespace qo
