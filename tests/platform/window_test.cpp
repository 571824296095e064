// The SDL window on SDL's offscreen driver (set for every test by CTest): creation, back buffer, presenting,
// timers, wake-ups and the translation of SDL events into the launcher's messages.
#include "platform/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui_wake.h"
#include "support/hang_guard.h"
#include "support/window_test_helpers.h"

namespace qo {
namespace {

using namespace std::chrono_literals;

// Defaults give a small window; the helper can fail, so callers check the pointer before using it.
std::unique_ptr<SdlWindow> make_window(int width = 220, int height = 132) {
    return test::make_test_window(width, height);
}

// Takes whatever creation and showing queued, so that a test sees only its own messages.
void drain(SdlWindow& window) {
    // All the work is in the condition: each call takes one message, and the loop ends at the
    // first empty poll.
    while (window.poll_message()) {
    }
}

// Waits, without taking it, until an event posted by this process (a timer tick, a wake-up) is in SDL's queue.
bool a_user_event_is_queued() {
    // The deadline keeps a missing event from hanging the test; in that case the function returns
    // false.
    const auto give_up = std::chrono::steady_clock::now() + test::HANG_GUARD;
    // With SDL_PEEKEVENT and a null array, SDL counts the matching events without removing them,
    // over the whole user-event range.
    while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT) <= 0) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Window, CentredInTheUsableAreaButNeverPastItsCorner) {
    struct Case {
        IntRect usable;
        int w, h;
        IntRect place;
    };
    // Centring worked through: x = 0 + (1920 − 1100) / 2 = 410 and y = (1080 − 660) / 2 = 210. A
    // 32-pixel panel gives y = 32 + (1048 − 660) / 2 = 226. The second display gives x = 1920 + 90
    // = 2010 and y = 182. An odd remainder of 1 halves to 0. A window larger than the area is
    // placed at the area's corner (0, 28), never at a negative offset.
    const std::vector<Case> cases = {
        {IntRect::at(0, 0, 1920, 1080), 1100, 660, IntRect::at(410, 210, 1100, 660)},
        {IntRect::at(0, 32, 1920, 1048), 1100, 660, IntRect::at(410, 226, 1100, 660)},     // a panel on top
        {IntRect::at(1920, 0, 1280, 1024), 1100, 660, IntRect::at(2010, 182, 1100, 660)},  // second display
        // odd remainder rounds toward the corner
        {IntRect::at(0, 0, 1101, 661), 1100, 660, IntRect::at(0, 0, 1100, 660)},
        // larger than the area: its top-left corner
        {IntRect::at(0, 28, 1024, 740), 1650, 990, IntRect::at(0, 28, 1650, 990)},
    };
    for (const Case& c : cases) EXPECT_EQ(centred_in(c.usable, c.w, c.h), c.place);
}

TEST(Window, BackBufferHasTheWindowSizeAtTheGivenScale) {
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
        // Scaled sizes are rounded up; 1.25 gives 1375 by 825, and 1.5 gives 1650 by 990.
        const int w = static_cast<int>(std::ceil(1100 * scale));
        const int h = static_cast<int>(std::ceil(660 * scale));
        auto window = make_window(w, h);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->width(), w);
        EXPECT_EQ(window->height(), h);
        // The back buffer is SDL's window surface, found through the window's SDL id.
        SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window->id()));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->w, w);
        EXPECT_EQ(surface->h, h);
        EXPECT_EQ(surface->format->format, SDL_PIXELFORMAT_RGB888);  // the frame's word layout: a plain copy
        EXPECT_EQ(window->scale(), 1.0);  // no X resources here
    }
    // Without X resources the scale at start-up is also 1.0.
    EXPECT_EQ(start_display_scale(), 1.0);
}

// Video started ahead of the window stays up while either holds it, and stops once both have let go.
TEST(Window, VideoStartedAheadIsSharedWithTheWindow) {
    // Precondition: no earlier test left video running; otherwise the counts below would prove
    // nothing.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    auto video = std::make_unique<VideoStart>();
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    auto window = make_window();
    ASSERT_TRUE(window);
    window.reset();
    // With the window gone, the earlier VideoStart still keeps video up.
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    window = make_window();
    ASSERT_TRUE(window);
    video.reset();
    // Now only the second window holds video, and dropping the VideoStart must not stop it.
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    window.reset();
    // The last holder is gone, so video stops.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// The launcher sits open for hours: its video never keeps the screen from blanking, as SDL's would by default.
TEST(Window, TheScreenMayStillBlankWhileTheWindowIsOpen) {
    const VideoStart video;
    auto window = make_window();
    ASSERT_TRUE(window);
    // Checked after the window exists, since that is when SDL would have turned the screen saver
    // off.
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST(Window, SetSizeResizesTheBackBufferAndRecentres) {
    auto window = make_window(200, 100);
    ASSERT_TRUE(window);
    // One call both resizes the back buffer and moves the window back to the centre.
    window->set_size(300, 160);
    EXPECT_EQ(window->width(), 300);
    EXPECT_EQ(window->height(), 160);
    SDL_Window* sdl = SDL_GetWindowFromID(window->id());
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    // The new position must follow the same centred_in rule over display 0's usable area.
    EXPECT_EQ(IntRect::at(x, y, 300, 160), centred_in(IntRect::at(usable.x, usable.y, usable.w, usable.h), 300, 160));
    EXPECT_EQ(SDL_GetWindowSurface(sdl)->w, 300);
    // The resize also queues a SizeMessage: not minimised, with the new 300 by 160 size.
    const auto size = test::next_message_of<SizeMessage>(*window, test::HANG_GUARD);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, (SizeMessage{false, 300, 160}));
}

TEST(Window, PresentCopiesTheRectanglesWithAlphaForcedAndNothingElse) {
    auto window = make_window(64, 40);
    ASSERT_TRUE(window);
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window->id()));
    ASSERT_NE(surface, nullptr);
    // First the whole back buffer is made black, so every pixel outside the later rectangles has a
    // known value.
    const std::vector<std::uint32_t> black(64 * 40, 0);
    const IntRect whole{0, 0, 64, 40};
    window->draw_to_back_buffer(PixelSource{black.data(), 64, 40, 64}, std::span(&whole, 1));

    std::vector<std::uint32_t> frame(64 * 40);
    // Each pixel gets its own value, and the top bit is cleared, so the alpha byte is never 0xFF
    // already.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x7FFFFFFFu;
    // The second rectangle runs past the 64 by 40 frame (50 + 30 > 64 and 30 + 30 > 40), so it
    // must be clipped to x 50..63 and y 30..39.
    const std::vector<IntRect> rects = {IntRect::at(2, 3, 10, 7), IntRect::at(50, 30, 30, 30)};
    window->draw_to_back_buffer(PixelSource{frame.data(), 64, 40, 64}, rects);
    window->present(rects);

    const auto* pixels = static_cast<const std::uint32_t*>(surface->pixels);
    const int stride = surface->pitch / 4;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The second test has no upper bound because of that clipping.
            const bool inside = (x >= 2 && x < 12 && y >= 3 && y < 10) || (x >= 50 && y >= 30);
            const std::uint32_t want = inside ? frame[static_cast<std::size_t>(y * 64 + x)] | 0xFF000000u : 0xFF000000u;
            // Both sides have their alpha byte set, so only the colour bits are compared. Outside
            // the rectangles they must still be the black of the first draw.
            ASSERT_EQ(pixels[y * stride + x] | 0xFF000000u, want) << "at " << x << "," << y;
        }
    }
}

TEST(Window, TimersPostTheirIdUntilKilled) {
    auto window = make_window();
    ASSERT_TRUE(window);
    // Shown and drained, so the only messages that follow are the timer's.
    window->show();
    drain(*window);

    // Timer id 7, every 10 ms.
    window->set_timer(7, 10);
    for (int i = 0; i < 3; ++i) {  // repeats, as a desktop timer does
        const auto timer = test::next_message_of<TimerMessage>(*window, test::HANG_GUARD);
        ASSERT_TRUE(timer);
        EXPECT_EQ(timer->id, 7u);
    }

    // Killing a timer also drops a tick that is already queued.
    window->kill_timer(7);
    drain(*window);
    // A 1 ms timer, then a wait until its tick is sitting in SDL's queue, so that kill_timer has a
    // queued tick to discard.
    window->set_timer(3, 1);
    ASSERT_TRUE(a_user_event_is_queued()) << "no tick was queued";
    window->kill_timer(3);
    for (const auto& message : test::messages_already_posted(*window)) {
        EXPECT_FALSE(std::holds_alternative<TimerMessage>(message)) << test::message_text(message);
    }

    // Setting an id again replaces the earlier timer.
    window->set_timer(9, 3'600'000);  // far beyond the hang guard
    // If the hour-long timer were kept, no tick with id 9 would arrive within the hang guard.
    window->set_timer(9, 5);
    EXPECT_EQ(test::next_message_of<TimerMessage>(*window, test::HANG_GUARD), (TimerMessage{9}));
}

TEST(Window, UiWakeUpsArriveAsMessagesForTheirWindowOnly) {
    auto window = make_window();
    ASSERT_TRUE(window);
    drain(*window);
    // The post is made from another thread; join ensures it is done before the queue is checked.
    std::jthread poster([target = window->wake_target()] { EXPECT_TRUE(post_ui_wake(target)); });
    poster.join();
    // A target from new_ui_wake_target belongs to no window: the post succeeds, but this window
    // must not receive it.
    EXPECT_TRUE(post_ui_wake(new_ui_wake_target()));  // no window's
    // Exactly one UiWakeMessage, the one posted to this window's own target.
    EXPECT_EQ(test::messages_already_posted(*window), std::vector<WindowMessage>{UiWakeMessage{}});
}

// SDL numbers its windows from 1 again once its video has stopped and started again: the new window takes the id
// of the closed one and must still get its wake-ups and timer ticks (as the window tests get them one after
// another in one process).
TEST(Window, ASecondWindowAfterTheVideoRestartedGetsItsPosts) {
    std::uint32_t first_id = 0;
    {
        // This is the only window and nothing else holds video, so closing it at the end of the
        // block stops SDL video.
        auto first = make_window();
        ASSERT_TRUE(first);
        first_id = first->id();
    }
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the video did not stop";
    // Video starts again here, and SDL hands out the first id once more.
    auto second = make_window();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id(), first_id) << "SDL no longer reuses the id; this case no longer checks anything";
    drain(*second);
    // The post must reach the new window even though an earlier window had the same id.
    EXPECT_TRUE(post_ui_wake(second->wake_target()));
    // The list ends at a timer's tick: its timers post too.
    EXPECT_EQ(test::messages_already_posted(*second), std::vector<WindowMessage>{UiWakeMessage{}});
}

TEST(Window, WaitEndsAtTheDeadlineWithoutMessages) {
    auto window = make_window();
    ASSERT_TRUE(window);
    drain(*window);
    const auto start = std::chrono::steady_clock::now();
    // The deadline is 500 µs past a whole millisecond, so a wait that rounded the remaining time
    // down to milliseconds would return early and fail the next check.
    const auto deadline = start + 30ms + 500us;  // not a whole number of milliseconds
    EXPECT_FALSE(window->wait_message_until(deadline));
    EXPECT_GE(std::chrono::steady_clock::now(), deadline);
    // A deadline already in the past returns false at once.
    EXPECT_FALSE(window->wait_message_until(start));  // a past deadline returns at once
}

TEST(Window, DestroyIsTheLastMessageAndLaterEffectsAreHarmless) {
    auto window = make_window();
    ASSERT_TRUE(window);
    // A running timer and a captured mouse, both of which destroy has to end.
    window->set_timer(7, 1);
    window->capture_mouse();
    EXPECT_TRUE(window->mouse_captured());
    window->destroy();
    EXPECT_TRUE(window->destroyed());
    EXPECT_FALSE(post_ui_wake(window->wake_target()));  // a wake-up for a window that is gone never reaches SDL
    EXPECT_FALSE(window->mouse_captured());
    // wait_message still yields the DestroyMessage once; after it nothing arrives within 50 ms,
    // not even ticks from the 1 ms timer.
    EXPECT_EQ(window->wait_message(), WindowMessage{DestroyMessage{}});
    EXPECT_TRUE(test::messages_for(*window, 50ms).empty());

    const std::uint32_t word = 0;
    const IntRect one{0, 0, 1, 1};
    // Every call from here acts on a destroyed window, including a second destroy, and none of
    // them may fail or bring a message back.
    window->draw_to_back_buffer(PixelSource{&word, 1, 1, 1}, std::span(&one, 1));
    window->present(std::span(&one, 1));
    window->set_title("QoFenro");
    window->set_size(10, 10);
    window->set_timer(1, 1);
    window->set_cursor(PointerShape::Hand);
    window->minimize();
    window->destroy();
    // A destroyed window reports a width of 0.
    EXPECT_EQ(window->width(), 0);
    EXPECT_FALSE(window->poll_message());
}

// Builds a bare window event as if SDL had raised it; data1 holds the width for size changes.
SDL_Event window_event(std::uint32_t id, SDL_WindowEventID kind, int data1 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = static_cast<Uint8>(kind);
    e.window.data1 = data1;
    return e;
}

// clicks is SDL's press count, which the translation uses to tell a second press from others.
SDL_Event button_event(std::uint32_t id, bool down, Uint8 button, int x, int y, Uint8 clicks = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The scancode is taken from the key code, so the event looks like one made by real input.
SDL_Event key_event(std::uint32_t id, SDL_Keycode key, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event motion_event(std::uint32_t id, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Flipped direction means the y value must be read with its sign reversed.
SDL_Event wheel_event(std::uint32_t id, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = y;
    e.wheel.direction = direction;
    return e;
}

TEST(Window, SdlEventsBecomeTheLaunchersMessages) {
    auto window = make_window(220, 132);
    ASSERT_TRUE(window);
    window->show();
    drain(*window);
    const std::uint32_t id = window->id();
    // No window in this test has this id, so events carrying it must be dropped.
    const std::uint32_t other = id + 1000;
    // SDL_QUIT carries no window id, and is still expected to become a close request.
    SDL_Event quit{};
    quit.type = SDL_QUIT;

    struct Case {
        const char* name;
        SDL_Event event;
        std::optional<WindowMessage> message;
    };
    // Rules worked through: only clicks == 2 marks a press as a second press, so a third press is
    // plain. The middle button and a wheel with y == 0 give nothing. Flipped wheels reverse the
    // sign. Escape with window id 0 still reaches the window. Alt+F4 becomes a close request, but
    // its held repeat gives nothing. Hide and minimise report a minimised size of 220 by 132,
    // whatever data1 holds. A display change at the same scale, focus and hit-test events give
    // nothing.
    const std::vector<Case> cases = {
        {"move", motion_event(id, 12, -3), MouseMoveMessage{12, -3}},
        {"left down", button_event(id, true, SDL_BUTTON_LEFT, 5, 6), ButtonDownMessage{MouseButton::Left, 5, 6, false}},
        {"second press", button_event(id, true, SDL_BUTTON_LEFT, 5, 6, 2),
         ButtonDownMessage{MouseButton::Left, 5, 6, true}},
        {"third press is a plain one", button_event(id, true, SDL_BUTTON_LEFT, 5, 6, 3),
         ButtonDownMessage{MouseButton::Left, 5, 6, false}},
        {"left up", button_event(id, false, SDL_BUTTON_LEFT, 7, 8), ButtonUpMessage{MouseButton::Left, 7, 8}},
        {"right down", button_event(id, true, SDL_BUTTON_RIGHT, 1, 2), ButtonDownMessage{MouseButton::Right, 1, 2, false}},
        {"right up", button_event(id, false, SDL_BUTTON_RIGHT, 1, 2), ButtonUpMessage{MouseButton::Right, 1, 2}},
        {"middle button", button_event(id, true, SDL_BUTTON_MIDDLE, 1, 2), std::nullopt},
        {"wheel away", wheel_event(id, 1), WheelMessage{1}},
        {"wheel toward, two notches", wheel_event(id, -2), WheelMessage{-2}},
        {"flipped wheel", wheel_event(id, 1, SDL_MOUSEWHEEL_FLIPPED), WheelMessage{-1}},
        {"sideways wheel", wheel_event(id, 0), std::nullopt},
        {"escape", key_event(id, SDLK_ESCAPE), KeyDownMessage{Key::Escape, false}},
        {"escape held", key_event(id, SDLK_ESCAPE, KMOD_NONE, true), KeyDownMessage{Key::Escape, true}},
        {"escape without focus", key_event(0, SDLK_ESCAPE), KeyDownMessage{Key::Escape, false}},
        {"another key", key_event(id, SDLK_RETURN), KeyDownMessage{Key::Other, false}},
        {"F4 alone", key_event(id, SDLK_F4), KeyDownMessage{Key::Other, false}},
        {"Alt+F4", key_event(id, SDLK_F4, KMOD_LALT), CloseRequestMessage{}},
        {"Alt+F4 held", key_event(id, SDLK_F4, KMOD_RALT, true), std::nullopt},
        {"leave", window_event(id, SDL_WINDOWEVENT_LEAVE), MouseLeaveMessage{false}},
        {"close box", window_event(id, SDL_WINDOWEVENT_CLOSE), CloseRequestMessage{}},
        {"termination signal", quit, CloseRequestMessage{}},
        {"exposed", window_event(id, SDL_WINDOWEVENT_EXPOSED), PaintMessage{}},
        {"minimized", window_event(id, SDL_WINDOWEVENT_MINIMIZED), SizeMessage{true, 220, 132}},
        {"restored", window_event(id, SDL_WINDOWEVENT_RESTORED), SizeMessage{false, 220, 132}},
        {"hidden", window_event(id, SDL_WINDOWEVENT_HIDDEN), SizeMessage{true, 220, 132}},
        {"shown", window_event(id, SDL_WINDOWEVENT_SHOWN), SizeMessage{false, 220, 132}},
        {"size", window_event(id, SDL_WINDOWEVENT_SIZE_CHANGED, 220), SizeMessage{false, 220, 132}},
        {"same scale on another display", window_event(id, SDL_WINDOWEVENT_DISPLAY_CHANGED, 1), std::nullopt},
        {"focus", window_event(id, SDL_WINDOWEVENT_FOCUS_GAINED), std::nullopt},
        {"another window's move", motion_event(other, 1, 1), std::nullopt},
        {"another window's press", button_event(other, true, SDL_BUTTON_LEFT, 1, 1), std::nullopt},
        {"another window's close", window_event(other, SDL_WINDOWEVENT_CLOSE), std::nullopt},
        {"another window's key", key_event(other, SDLK_ESCAPE), std::nullopt},
        {"a press in the caption band", window_event(id, SDL_WINDOWEVENT_HIT_TEST), std::nullopt},
    };
    // Each event is pushed alone and must give exactly the expected message, or nothing. The
    // second poll shows that an ignored event is still taken off the queue.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Event event = c.event;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        EXPECT_EQ(window->poll_message(), c.message);
        EXPECT_FALSE(window->poll_message());
    }

    window->capture_mouse();
    SDL_Event leave = window_event(id, SDL_WINDOWEVENT_LEAVE);
    SDL_PushEvent(&leave);
    // While the mouse is captured, a leave carries true.
    EXPECT_EQ(window->poll_message(), WindowMessage{MouseLeaveMessage{true}});
    window->release_mouse();
    // release_mouse ends the capture set just above.
    EXPECT_FALSE(window->mouse_captured());
}

// Apart from the title, this only checks that these calls are accepted without failing.
TEST(Window, CursorShapesAndTheIconAreAccepted) {
    auto window = make_window();
    ASSERT_TRUE(window);
    window->set_cursor(PointerShape::Hand);
    window->set_cursor(PointerShape::Arrow);
    const std::vector<std::uint32_t> crest(16 * 16, 0x80402010u);
    window->set_icon(WindowIcon{crest.data(), 16, 16});
    // An icon with null pixels must be accepted too.
    window->set_icon(WindowIcon{nullptr, 16, 16});
    window->set_title("Servidor Ação");
    // The UTF-8 title must reach SDL byte for byte.
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(window->id())), "Servidor Ação");
}

}  // namespace
}  // namespace qo
