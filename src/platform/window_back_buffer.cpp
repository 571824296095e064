// SdlWindow's back buffer: the window surface, frames copied into it or painted in its own memory, and the
// rectangles of it shown on screen.
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

namespace qo {
namespace {

bool surface_has_frame_layout(const SDL_Surface* surface) {
    const Uint32 format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// Frames can be painted in the surface itself: the same words, the top byte unused (an ARGB surface would show
// the frame's alpha), rows without padding, memory that needs no locking.
bool frame_paints_in_place(const SDL_Surface* surface) {
    return surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->pitch == surface->w * 4 &&
           !SDL_MUSTLOCK(surface) && surface->pixels != nullptr;
}

}  // namespace

void SdlWindow::draw_to_back_buffer(PixelSource frame, std::span<const IntRect> rects) {
    if (!window_) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (frame.words == surface->pixels && frame_paints_in_place(surface)) return;  // painted there already
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (surface_has_frame_layout(surface)) {
        copy_rects_opaque(frame, PixelTarget{static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                                             surface->pitch / 4},
                          rects);
    } else {
        // Another pixel layout (a display of another depth): let SDL convert, rectangle by rectangle.
        const IntRect both = IntRect::at(0, 0, std::min(frame.width, surface->w), std::min(frame.height, surface->h));
        for (const IntRect& rect : rects) {
            const IntRect r = intersect(rect, both);
            if (r.empty()) continue;
            const std::uint32_t* from = frame.words + static_cast<std::ptrdiff_t>(r.y0) * frame.stride + r.x0;
            auto* to = static_cast<std::uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(r.y0) * surface->pitch + r.x0 * surface->format->BytesPerPixel;
            SDL_ConvertPixels(r.width(), r.height(), SDL_PIXELFORMAT_RGB888, from, frame.stride * 4,
                              surface->format->format, to, surface->pitch);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

std::optional<BackBufferMemory> SdlWindow::back_buffer_memory() {
    if (!window_) return std::nullopt;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || !frame_paints_in_place(surface)) return std::nullopt;
    if (surface_resized_ || surface->pixels != surface_pixels_) ++surface_generation_;
    surface_resized_ = false;
    surface_pixels_ = surface->pixels;
    return BackBufferMemory{static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h, surface_generation_};
}

void SdlWindow::present(std::span<const IntRect> rects) {
    if (!window_ || rects.empty()) return;
    const IntRect window_area = IntRect::at(0, 0, width(), height());
    std::vector<SDL_Rect> shown;
    shown.reserve(rects.size());
    for (const IntRect& rect : rects) {
        const IntRect r = intersect(rect, window_area);
        if (!r.empty()) shown.push_back(SDL_Rect{r.x0, r.y0, r.width(), r.height()});
    }
    if (!shown.empty()) SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
}

void SdlWindow::repaint() {
    if (window_) SDL_UpdateWindowSurface(window_);
}

}  // namespace qo
