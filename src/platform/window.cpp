// SdlWindow's life: its start on the display, placement, icon, dragging, cursor and mouse capture.
#include "platform/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "platform/display_scale.h"
#include "platform/window_timer_event.h"

namespace qo {
namespace {

// The instance part of WM_CLASS; the class part is the caller's.
constexpr char kInstanceName[] = "qotarmish";

// Premultiplied words to the straight alpha that window icons take.
std::vector<std::uint32_t> unpremultiplied(WindowIcon icon) {
    std::vector<std::uint32_t> words(static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height));
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint32_t p = icon.words[i];
        const std::uint32_t a = p >> 24;
        if (a == 0) {
            words[i] = 0;
            continue;
        }
        auto channel = [&](int shift) {
            const std::uint32_t c = (p >> shift) & 0xFF;
            return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
        };
        words[i] = (a << 24) | channel(16) | channel(8) | channel(0);
    }
    return words;
}

void set_x11_class(SDL_Window* window, const std::string& class_name, std::uint64_t& native_handle) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    native_handle = static_cast<std::uint64_t>(info.info.x11.window);
    std::string instance = kInstanceName;
    std::string klass = class_name;
    XClassHint hint{instance.data(), klass.data()};
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
    XFlush(info.info.x11.display);
}

SDL_Rect usable_bounds(SDL_Window* window) {
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display < 0) display = 0;
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &bounds) != 0) SDL_GetDisplayBounds(display, &bounds);
    return bounds;
}

}  // namespace

IntRect centred_in(const IntRect& usable, int width, int height) {
    const int x = usable.x0 + (usable.width() - width) / 2;
    const int y = usable.y0 + (usable.height() - height) / 2;
    return IntRect::at(std::max(x, usable.x0), std::max(y, usable.y0), width, height);
}

double display_scale() {
    if (!running_on_x11()) return 1.0;
    const auto resources = read_x_resources();
    if (!resources) return 1.0;
    return scale_from_resources(*resources).value_or(1.0);
}

double start_display_scale() { return std::max(display_scale(), 1.0); }

std::expected<std::unique_ptr<SdlWindow>, std::string> SdlWindow::create(const WindowSpec& spec) {
    std::unique_ptr<SdlWindow> self(new SdlWindow());
    // Started ahead (VideoStart), this only shares that start; otherwise a display that does not answer fails at once.
    if (auto started = start_video(std::chrono::milliseconds(0)); !started) return std::unexpected(started.error());
    self->video_started_ = true;
    const SDL_Rect b = usable_bounds(nullptr);
    const IntRect place = centred_in(IntRect::at(b.x, b.y, b.w, b.h), spec.width, spec.height);
    self->window_ = SDL_CreateWindow(spec.title.c_str(), place.x0, place.y0, spec.width, spec.height,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!self->window_) return std::unexpected(std::string("não foi possível criar a janela: ") + SDL_GetError());
    self->id_ = SDL_GetWindowID(self->window_);
    self->wake_target_ = new_ui_wake_target();
    set_x11_class(self->window_, spec.class_name, self->native_handle_);
    if (spec.icon) self->set_icon(*spec.icon);
    self->set_draggable_test(spec.draggable);
    self->scale_ = display_scale();
    // Event types are numbered now, so that no event of ours is ever read with an unregistered type.
    window_timer_event_type();
    ui_wake_event_type();
    return self;
}

SdlWindow::~SdlWindow() {
    end_message_boxes();
    if (window_) {
        close_window_for_posts(wake_target_);
        remove_timers();
        if (captured_) SDL_CaptureMouse(SDL_FALSE);
        SDL_DestroyWindow(window_);
    }
    if (arrow_) SDL_FreeCursor(arrow_);
    if (hand_) SDL_FreeCursor(hand_);
    if (video_started_) stop_video();
}

int SdlWindow::width() const {
    int w = 0;
    if (window_) SDL_GetWindowSize(window_, &w, nullptr);
    return w;
}

int SdlWindow::height() const {
    int h = 0;
    if (window_) SDL_GetWindowSize(window_, nullptr, &h);
    return h;
}

void SdlWindow::show() {
    if (window_) SDL_ShowWindow(window_);
}

void SdlWindow::restore() {
    if (window_) SDL_RestoreWindow(window_);
}

void SdlWindow::raise() {
    if (window_) SDL_RaiseWindow(window_);
}

void SdlWindow::set_icon(WindowIcon icon) {
    if (!window_ || !icon.words || icon.width <= 0 || icon.height <= 0) return;
    std::vector<std::uint32_t> words = unpremultiplied(icon);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(words.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

void SdlWindow::set_draggable_test(DraggableTest test) {
    draggable_ = std::move(test);
    if (!window_) return;
    // Drivers without hit-testing (the offscreen one) refuse; the window then simply does not drag.
    SDL_SetWindowHitTest(
        window_,
        [](SDL_Window*, const SDL_Point* point, void* data) {
            const auto* self = static_cast<const SdlWindow*>(data);
            return self->draggable_at(point->x, point->y) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
        },
        this);
}

// While a box is up the window is not moved by its band either: the box is modal to it.
bool SdlWindow::draggable_at(int x, int y) const { return !box_ && draggable_ && draggable_(x, y); }

void SdlWindow::set_title(std::string_view title) {
    if (window_) SDL_SetWindowTitle(window_, std::string(title).c_str());
}

void SdlWindow::set_size(int width, int height) {
    if (!window_) return;
    const SDL_Rect b = usable_bounds(window_);
    const IntRect place = centred_in(IntRect::at(b.x, b.y, b.w, b.h), width, height);
    SDL_SetWindowPosition(window_, place.x0, place.y0);
    SDL_SetWindowSize(window_, width, height);
    surface_resized_ = true;
}

void SdlWindow::minimize() {
    if (window_) SDL_MinimizeWindow(window_);
}

void SdlWindow::destroy() {
    if (!window_) return;
    end_message_boxes();
    close_window_for_posts(wake_target_);
    remove_timers();
    release_mouse();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    ++surface_generation_;
    synthesised_.clear();
    synthesised_.push_back(DestroyMessage{});
}

void SdlWindow::set_cursor(PointerShape shape) {
    if (!window_ || cursor_ == shape) return;
    SDL_Cursor*& cursor = shape == PointerShape::Hand ? hand_ : arrow_;
    if (!cursor) {
        cursor = SDL_CreateSystemCursor(shape == PointerShape::Hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    }
    if (!cursor) return;
    SDL_SetCursor(cursor);
    cursor_ = shape;
}

void SdlWindow::capture_mouse() {
    if (!window_) return;
    // SDL refuses while no window has the keyboard focus (and the offscreen driver always); SDL still keeps the
    // pointer while a button is held. The window counts as holding the capture either way, as the caller asked.
    SDL_CaptureMouse(SDL_TRUE);
    captured_ = true;
}

void SdlWindow::release_mouse() {
    if (captured_) SDL_CaptureMouse(SDL_FALSE);
    captured_ = false;
}

}  // namespace qo
