/*
 * Turns window messages into UI state changes and user actions. handle_input_message sends each
 * message kind to a handler, which converts physical pixels to logical ones by ui.scale and
 * hit-tests the open dialog's regions or, with no dialog, the main screen's. A left press stores
 * the control under the pointer in PointerInput and asks for mouse capture; the release hit-tests
 * again and yields an action only through release_in_dialog or release_on_main. Pointer
 * coordinates of -1 mark a pointer outside the window, and close_settings_dialog checks for them
 * before hovering again. The remaining functions answer caption and cursor queries and push server
 * status and job progress into the UI.
 */
#include "ui/window_proc.h"

#include <utility>

#include "ui/dialog_input.h"
#include "ui/layout.h"
#include "ui/pointer.h"
#include "ui/status.h"
#include "ui/tween.h"
#include "util/byte_format.h"

namespace qo {
namespace {

// The header band drags the window; the header items and the status pill with the window buttons inside it
// do not (logical px).
constexpr float HEADER_BAND_BOTTOM = HEADER_AREA.y + HEADER_AREA.h;
// Only within this vertical band are header items and the strip from status_x to BUTTON_STRIP_END
// kept from dragging; above and below it, the whole header band drags.
constexpr float HEADER_ITEMS_TOP = 12.5f;
constexpr float HEADER_ITEMS_BOTTOM = 44.5f;
constexpr float BUTTON_STRIP_END = 1090.0f;

struct LogicalPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Divides physical pixels by ui.scale: at scale 1.5 the point (300, 90) becomes (200, 60).
LogicalPoint logical_point(const UiState& ui, int x, int y) {
    return {static_cast<float>(x) / ui.scale, static_cast<float>(y) / ui.scale};
}

// The dialog's regions while it is open (topmost first), else the main screen's.
Hover hit_at(const UiState& ui, LogicalPoint p) {
    return ui.dialog ? hit_test_dialog(ui.dialog->hit_regions, p.x, p.y) : hit_test_main(ui.hit_regions, p.x, p.y);
}

WindowProcReply not_handled() {
    WindowProcReply reply;
    reply.handled = false;
    return reply;
}

// Each item's x range is half-open, so an x equal to item.x + item.width falls outside; the caller
// checks y.
bool over_header_item(const MainLayout& layout, float x) {
    for (const HeaderItem& item : layout.header_items) {
        if (item.x <= x && x < item.x + item.width) return true;
    }
    return false;
}

// An index past the current header items gives nullptr, which every caller treats as no clickable
// link.
const HeaderItem* header_item_at(const UiState& ui, uint32_t index) {
    const auto& items = ui.layout.header_items;
    return index < items.size() ? &items[index] : nullptr;
}

// Flips the setting at once and retargets the knob tween toward 1 or 0 from the current UI clock,
// so the returned action carries the new value while the knob moves.
void flip_windowed(UiState& ui) {
    ui.windowed = !ui.windowed;
    tween_retarget(ui.windowed_knob, ui.windowed ? 1.0f : 0.0f, ui.ui_clock);
    ui.redraw_needed = true;
}

// A click on the main screen: both the press and the release on the same control.
std::optional<UiAction> release_on_main(UiState& ui, const Hover& pressed, const Hover& hit,
                                        const InputContext& context) {
    // Unless same_hover matches press and release, no action results, so a press dragged off a
    // control and released elsewhere does nothing.
    if (!same_hover(pressed, hit)) return std::nullopt;
    switch (hit.kind) {
        case HIT_HEADER_LINK: {
            const HeaderItem* item = header_item_at(ui, hit.index);
            if (item == nullptr || !item->clickable) return std::nullopt;
            if (item->opens_settings) return OpenOptionsAction{};
            return OpenUrlAction{item->url};
        }
        case HIT_MINIMIZE:
            return MinimizeAction{};
        case HIT_CLOSE:
            return CloseAction{};
        case HIT_SEE_ALL_NEWS:
            return OpenUrlAction{context.news_page_url};
        case HIT_NEWS_ROW: {
            const auto& rows = ui.layout.news_rows;
            if (hit.index >= rows.size() || rows[hit.index].url.empty()) return std::nullopt;
            return OpenUrlAction{rows[hit.index].url};
        }
        case HIT_WINDOWED_TOGGLE:
            // The toggle changes state here, before the action is returned, so SetWindowedAction
            // reports the value already shown.
            flip_windowed(ui);
            return SetWindowedAction{ui.windowed};
        case HIT_SETTINGS_BUTTON:
            return OpenOptionsAction{};
        case HIT_PLAY:
            // A play click while play_armed is false is dropped, which matches the arrow cursor
            // that cursor_for_hover shows then.
            if (!ui.play_armed) return std::nullopt;
            return PlayAction{};
        case HIT_NONE:
        case HIT_DIALOG_OUTSIDE:
        case HIT_DIALOG_PANEL:
        case HIT_DIALOG_CLOSE:
        case HIT_DIALOG_ROW:
        case HIT_DIALOG_OPTION:
        case HIT_SOUND_SWITCH:
        case HIT_MUSIC_SWITCH:
        case HIT_VOLUME_SLIDER:
        case HIT_DIALOG_CANCEL:
        case HIT_DIALOG_SAVE:
            return std::nullopt;  // nothing of the main screen
    }
    return std::nullopt;
}

WindowProcReply on_mouse_move(UiState& ui, PointerInput& input, const MouseMoveMessage& move) {
    input.mouse_tracked = true;
    const LogicalPoint p = logical_point(ui, move.x, move.y);
    ui_pointer_move(ui, p.x, p.y);
    return {};
}

// A double click's second press is a press like the first.
WindowProcReply on_button_down(UiState& ui, PointerInput& input, const ButtonDownMessage& down) {
    // Only the left button is handled; the press target is kept in input.pressed for the matching
    // release.
    if (down.button != MouseButton::Left) return not_handled();
    const LogicalPoint p = logical_point(ui, down.x, down.y);
    input.pressed = hit_at(ui, p);
    if (ui.dialog) press_in_dialog(ui, input.pressed, p.x);
    WindowProcReply reply;
    // Capture is requested on each left press and release_mouse is set on each left release, so
    // the two requests pair up.
    reply.capture_mouse = true;
    return reply;
}

WindowProcReply on_button_up(UiState& ui, PointerInput& input, const ButtonUpMessage& up,
                             const InputContext& context) {
    if (up.button != MouseButton::Left) return not_handled();
    // std::exchange clears the stored press, so each press is used by one release only.
    const Hover pressed = std::exchange(input.pressed, Hover{});
    const Hover hit = hit_at(ui, logical_point(ui, up.x, up.y));
    WindowProcReply reply;
    reply.action = ui.dialog ? release_in_dialog(ui, pressed, hit) : release_on_main(ui, pressed, hit, context);
    reply.release_mouse = true;
    return reply;
}

WindowProcReply on_wheel(UiState& ui, const WheelMessage& wheel) {
    // Wheel input only scrolls a dialog's open value list; anywhere else it is consumed without
    // effect.
    if (ui.dialog && ui.dialog->list_open) scroll_value_list(ui, wheel.delta);
    return {};
}

// A leave while the mouse is captured (a drag past the edge) keeps the pointer where it was last seen.
WindowProcReply on_mouse_leave(UiState& ui, PointerInput& input, const MouseLeaveMessage& leave,
                               const InputContext& context) {
    input.mouse_tracked = false;
    if (context.mouse_captured || leave.captured) return {};
    // -1 marks the pointer as outside the window; close_settings_dialog skips hovering again while
    // it holds.
    ui.pointer_x = -1.0f;
    ui.pointer_y = -1.0f;
    ui.hover = Hover{};
    if (ui.dialog) {
        // The dialog's option hover is cleared too, and dirty is set so the dialog repaints
        // without it.
        ui.dialog->hovered_option.reset();
        ui.dialog->dirty = true;
    }
    return {};
}

WindowProcReply on_key_down(UiState& ui, const KeyDownMessage& key) {
    // Keys other than Escape are left unhandled; Escape with no dialog open still returns the
    // default reply.
    if (key.key != Key::Escape) return not_handled();
    if (ui.dialog) escape_in_dialog(ui);
    return {};
}

}  // namespace

bool is_caption_at(const UiState& ui, float x, float y) {
    // While a dialog is open, no point drags the window.
    if (ui.dialog) return false;
    if (!(0.0f <= y && y < HEADER_BAND_BOTTOM && 0.0f <= x && x < WINDOW_WIDTH)) return false;
    // Example: at y 20 an x inside a header item, or between status_x and 1090, is not caption,
    // while at y 5 the same x drags the window.
    if (HEADER_ITEMS_TOP <= y && y < HEADER_ITEMS_BOTTOM) {
        if (over_header_item(ui.layout, x)) return false;
        if (ui.layout.status_x <= x && x < BUTTON_STRIP_END) return false;
    }
    return true;
}

PointerShape cursor_for_hover(const UiState& ui) {
    bool hand = false;
    switch (ui.hover.kind) {
        case HIT_HEADER_LINK: {
            const HeaderItem* item = header_item_at(ui, ui.hover.index);
            hand = item != nullptr && item->clickable;
            break;
        }
        case HIT_MINIMIZE:
        case HIT_CLOSE:
        case HIT_SEE_ALL_NEWS:
        case HIT_NEWS_ROW:
        case HIT_WINDOWED_TOGGLE:
        case HIT_SETTINGS_BUTTON:
        case HIT_DIALOG_CLOSE:
        case HIT_DIALOG_ROW:
        case HIT_DIALOG_OPTION:
        case HIT_SOUND_SWITCH:
        case HIT_MUSIC_SWITCH:
        case HIT_VOLUME_SLIDER:
        case HIT_DIALOG_CANCEL:
            hand = true;
            break;
        case HIT_PLAY:
            hand = ui.play_armed;
            break;
        case HIT_DIALOG_SAVE:
            // Save shows the hand unless the dialog is saving; with no dialog it also shows the
            // hand.
            hand = !(ui.dialog && ui.dialog->saving);
            break;
        case HIT_NONE:
        case HIT_DIALOG_OUTSIDE:
        case HIT_DIALOG_PANEL:
            break;
    }
    return hand ? PointerShape::Hand : PointerShape::Arrow;
}

WindowProcReply handle_input_message(UiState& ui, PointerInput& input, const WindowMessage& message,
                                     const InputContext& context) {
    // Each message goes to one handler, chosen by the variant's active alternative; kinds not
    // listed here are reported unhandled.
    if (const auto* move = std::get_if<MouseMoveMessage>(&message)) return on_mouse_move(ui, input, *move);
    if (const auto* down = std::get_if<ButtonDownMessage>(&message)) return on_button_down(ui, input, *down);
    if (const auto* up = std::get_if<ButtonUpMessage>(&message)) return on_button_up(ui, input, *up, context);
    if (const auto* wheel = std::get_if<WheelMessage>(&message)) return on_wheel(ui, *wheel);
    if (const auto* leave = std::get_if<MouseLeaveMessage>(&message))
        return on_mouse_leave(ui, input, *leave, context);
    if (const auto* key = std::get_if<KeyDownMessage>(&message)) return on_key_down(ui, *key);
    return not_handled();
}

void close_settings_dialog(UiState& ui) {
    // Hover is reset and then worked out again against the main screen's regions from the last
    // pointer position, unless that position is the -1 mark for outside.
    ui.dialog.reset();
    ui.hover = Hover{};
    if (ui.pointer_x >= 0.0f) ui_pointer_move(ui, ui.pointer_x, ui.pointer_y);
    ui.force_full_redraw = true;
    ui.refresh_request = true;
}

void apply_server_status(UiState& ui, bool online) {
    // The probe reports every few seconds, mostly what it reported before: then nothing on screen changes, and
    // neither the layout nor the layers are made again.
    const std::string_view text = online ? "ONLINE" : "OFFLINE";
    if (online == ui.server_online && ui.server_status_text == text) return;
    // online_since is stamped only on a change from offline to online, not on repeated online
    // reports.
    if (online && !ui.server_online) ui.online_since = ui.ui_clock;
    ui.server_online = online;
    ui.server_status_text = text;
    relayout_texts(ui);
}

void apply_job_progress(UiState& ui, const JobProgress& progress) {
    // An empty detail shows as "-"; the fractions become percents, so 0.25 shows as 25, and
    // format_transfer_speed formats the speed.
    const std::string_view detail = progress.detail.empty() ? std::string_view("-") : progress.detail;
    set_status(ui, progress.text, detail, static_cast<float>(progress.file_fraction * 100.0),
               static_cast<float>(progress.total_fraction * 100.0), format_transfer_speed(progress.bytes_per_second));
}

}  // namespace qo
