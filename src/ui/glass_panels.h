#pragma once
// The glass panels on the window's backdrop: each is the background behind it reduced to a quarter, blurred,
// enlarged back and cut to its rounded rectangle. The worker keeps them small between redraws (KeptPanel), and
// tells where its glass alone decides the pixels (opaque_interior).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gfx/image_blit.h"
#include "gfx/int_rect.h"
#include "gfx/pixmap.h"
#include "ui/ui_state.h"

namespace qo {

// A blurred panel backdrop and the device position of its top-left pixel in the frame.
struct PanelImage {
  int32_t x = 0;
  int32_t y = 0;
  Pixmap image;
};

// The device rectangle a panel covers in a frame (edges floored and ceiled, cut at the frame) and its blur at
// quarter size: the reduced image's size and the sigma it is blurred with. None when nothing of it lies inside.
struct PanelCut {
  IntRect rect;
  uint32_t small_width = 0;
  uint32_t small_height = 0;
  float sigma = 0.0f;
};
std::optional<PanelCut> panel_cut(uint32_t frame_width, uint32_t frame_height, float scale, const PanelBackdrop& panel);

// The frame's pixels inside `area` averaged over 4 x 4 blocks from its top-left corner (edge blocks average fewer
// pixels), rounded per channel.
Pixmap reduce_quarter(const Pixmap& frame, const IntRect& area);

// The panel's glass: the frame behind it reduced to a quarter, blurred, enlarged back and cut to its rounded
// rectangle with an anti-aliased edge. None for a panel wholly outside the frame or with corners not finite.
std::optional<PanelImage> draw_panel(const Pixmap& frame, float scale, const PanelBackdrop& panel);

// Every panel's glass, in list order, panels that give no image left out.
std::vector<PanelImage> draw_panels(const Pixmap& frame, float scale, std::span<const PanelBackdrop> panels);

// Composites the panel images source-over onto the frame in order, each clipped to it.
void composite_panels(Pixmap& frame, std::span<const PanelImage> images);

// A panel's glass as the worker keeps it between redraws: the blurred quarter-size image (a sixteenth of the
// enlarged glass), enlarged again each time it is composited, and the few pixels the rounded cut changed (corners
// and anti-aliased edges), kept as they are, in runs along rows.
struct KeptPanel {
  struct Run {
    uint32_t row = 0;    // in the cut
    uint32_t first = 0;  // first column, in the cut
    uint32_t count = 0;
  };
  IntRect cut;  // the device pixels of the frame it covers (PanelImage's position and its image's size)
  Pixmap small;
  // Every alpha of the small image is 254 or more, so is every enlarged sample's, and the samples are written
  // rather than blended (source-over of such a sample is the sample).
  bool opaque_enough = false;
  std::vector<Run> edge_runs;
  std::vector<uint32_t> edge_pixels;  // the cut's pixels of each run, in run order
};

// The panel's glass as draw_panel makes it, kept small. None where draw_panel gives none. Only bands of a few rows
// are ever enlarged at once while it is made.
std::optional<KeptPanel> keep_panel(const Pixmap& frame, float scale, const PanelBackdrop& panel);
std::vector<KeptPanel> keep_panels(const Pixmap& frame, float scale, std::span<const PanelBackdrop> panels);

// Gives the frame exactly what composite_panels gives it with the images draw_panel makes for the same panels,
// except inside `left_alone`, where the frame must already show this glass (a frame composited with it before).
void composite_kept_panels(Pixmap& frame, std::span<const KeptPanel> panels,
                           std::span<const ClipRect> left_alone = {});

// The frame rectangle of a kept panel where its composite writes the glass whatever lies under it (opaque enough,
// no edge pixel), grown from the cut's centre: none when the centre is not such glass.
std::optional<ClipRect> opaque_interior(const KeptPanel& panel);
std::vector<ClipRect> opaque_interiors(std::span<const KeptPanel> panels);

// The window's four glass panels in drawing order: header, news panel, server panel, footer.
std::vector<PanelBackdrop> main_panel_backdrops(const MainLayout& layout);

}  // namespace qo
