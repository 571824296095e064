/*
 * Copies the device pixels that a logical rectangle covers at a given scale from a pixmap into a
 * byte buffer laid out like it, at the same byte offsets. The rectangle is widened outward to
 * whole pixels, cut to the pixmap and copied row by row at the source stride. A target too short
 * for the last copied row ends in gfx_fatal.
 */
#include "gfx/pixel_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/canvas.h"
#include "gfx/fatal.h"
#include "gfx/int_rect.h"

namespace qo {

void copy_scaled_pixel_rect(const Pixmap& source, std::span<uint8_t> target, const RectF& rect, float scale) {
  // For example, x 1.2 and width 2 at scale 2 give columns floor(2.4) = 2 to ceil(6.4) = 7, so
  // pixels 2 through 6 are copied.
  const IntRect area = intersect(enclosing(rect, scale), IntRect::at(0, 0, source.width(), source.height()));
  // A rectangle starting right of the frame (or with nothing left after cutting) copies nothing.
  if (area.empty()) return;
  const auto left = static_cast<size_t>(area.x0);
  const auto right = static_cast<size_t>(area.x1);

  const size_t stride = source.stride();
  const size_t span_bytes = (right - left) * 4;
  // Only the end of the last row is checked, because rows are written at rising offsets. For
  // example, rows 0..10 at stride 4000 with right 100 need 9*4000 + 400 = 36400 bytes.
  const size_t last_end = static_cast<size_t>(area.y1 - 1) * stride + right * 4;
  if (last_end > target.size()) gfx_fatal("pixel copy target shorter than the frame");
  const uint8_t* src = source.bytes().data();
  for (auto y = static_cast<size_t>(area.y0); y < static_cast<size_t>(area.y1); ++y) {
    // Source and target share the offset, so the target is read as having the source's stride.
    const size_t offset = y * stride + left * 4;
    std::memcpy(target.data() + offset, src + offset, span_bytes);
  }
}

}  // namespace qo
