#include "platform/back_buffer_copy.h"

#include <algorithm>
#include <cstddef>

namespace qo {
namespace {

// A straight-line word loop the compiler vectorises. The copy is bound by memory bandwidth, so a wider-vector
// clone gains nothing measurable here (and its load-time resolver would run before the sanitizers' runtimes).
void copy_row_opaque(const std::uint32_t* from, std::uint32_t* to, int count) {
    for (int i = 0; i < count; ++i) to[i] = from[i] | 0xFF000000u;
}

}  // namespace

void copy_rects_opaque(PixelSource from, PixelTarget to, std::span<const IntRect> rects) {
    if (!from.words || !to.words) return;
    const IntRect both = IntRect::at(0, 0, std::min(from.width, to.width), std::min(from.height, to.height));
    for (const IntRect& rect : rects) {
        const IntRect r = intersect(rect, both);
        if (r.empty()) continue;
        for (int y = r.y0; y < r.y1; ++y) {
            copy_row_opaque(from.words + static_cast<std::ptrdiff_t>(y) * from.stride + r.x0,
                            to.words + static_cast<std::ptrdiff_t>(y) * to.stride + r.x0, r.width());
        }
    }
}

}  // namespace qo
