// The stale-pixel check itself: a change on a rectangle's edge, just outside it, or under rectangles that reach
// past the canvas or have no area. A lenient check would let partial frames leave pixels stale unnoticed.
#include "ui/presented_screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace qo {
namespace {

struct EdgeCase {
  const char* name;
  uint32_t x, y;  // the one pixel the frame changes
  std::vector<DirtyRect> presented;
  bool shown;
};

TEST(PresentedScreen, APixelChangedOutsideEveryPresentedRectangleIsStale) {
  const std::vector<EdgeCase> cases = {
      {"top-left corner inside", 2, 2, {{2, 2, 5, 5}}, true},
      {"bottom-right corner inside", 4, 4, {{2, 2, 5, 5}}, true},
      {"one right of it", 5, 4, {{2, 2, 5, 5}}, false},
      {"one below it", 4, 5, {{2, 2, 5, 5}}, false},
      {"one left of it", 1, 2, {{2, 2, 5, 5}}, false},
      {"one above it", 2, 1, {{2, 2, 5, 5}}, false},
      {"in the second of two", 7, 5, {{0, 0, 1, 1}, {6, 4, 15, 13}}, true},
      {"under a rectangle from off the canvas", 1, 1, {{-2, -2, 2, 2}}, true},
      {"beside it", 2, 1, {{-2, -2, 2, 2}}, false},
      {"under a negative width", 3, 3, {{5, 3, 2, 4}}, false},
      {"under an empty one", 3, 3, {{3, 3, 3, 3}}, false},
      {"with nothing presented", 0, 0, {}, false},
      {"under one that only touches past the end", 7, 5, {{8, 0, 12, 6}}, false},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Pixmap canvas = Pixmap::make(8, 6);
    test::PresentedScreen screen;
    ASSERT_TRUE(screen.present(canvas, {}));  // the first frame is shown whole
    canvas.set_pixel(c.x, c.y, 0xff102030u);
    EXPECT_EQ(static_cast<bool>(screen.present(canvas, c.presented)), c.shown);
    EXPECT_TRUE(screen.present(canvas, {})) << "a stale pixel is reported by the frame that leaves it only";
  }
}

}  // namespace
}  // namespace qo
