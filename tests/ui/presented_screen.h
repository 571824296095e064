#pragma once
// What the screen shows of a canvas that is painted in place: after each frame the display takes only the
// rectangles that frame presents, so a pixel the frame changed anywhere else stays stale on screen. A test feeds
// the screen every frame with its rectangles; the screen reports each pixel that differs from the canvas after
// those rectangles were copied, which is every pixel the frame changed outside them.
#include <gtest/gtest.h>

#include <optional>
#include <span>

#include "gfx/pixmap.h"
#include "support/pixmaps.h"
#include "ui/frame.h"

namespace qo::test {

class PresentedScreen {
 public:
  // The frame just painted into `canvas` presents `rects`. The first frame, or one of another size, is taken
  // whole (the window's own repaint shows it). After a stale frame the screen is set to the canvas again, so a
  // fault is reported by the frame that makes it, not by every frame after.
  ::testing::AssertionResult present(const Pixmap& canvas, std::span<const DirtyRect> rects);

 private:
  std::optional<Pixmap> shown_;
};

}  // namespace qo::test
