// SdlWindow's message boxes: one up at a time in a process of its own, the ones asked for meanwhile waiting their
// turn.
#include "platform/window.h"

namespace qo {

// The box runs in a process of its own: SDL shows a box for a parent only on the thread that made the parent,
// and blocks that thread until it is closed, which would freeze this window and queue its clicks for later.
void SdlWindow::show_message_box(std::string_view caption, std::string_view text, MessageBoxKind kind) {
    if (!message_box_display_available()) {
        print_message(caption, text);
        return;
    }
    pending_boxes_.push_back(PendingBox{std::string(caption), std::string(text), kind});
    message_box_up();
}

bool SdlWindow::message_box_up() {
    if (box_ && !box_->up()) box_.reset();
    if (!box_ && !pending_boxes_.empty()) show_next_message_box();
    return box_.has_value();
}

void SdlWindow::show_next_message_box() {
    while (!box_ && !pending_boxes_.empty()) {
        const PendingBox next = std::move(pending_boxes_.front());
        pending_boxes_.pop_front();
        box_ = MessageBoxProcess::start(next.caption, next.text, next.kind, window_ ? native_handle_ : 0);
        // No process for it: the message is printed. A box shown from here would stop this window until it was
        // closed, and SDL would show it from a fork of this process, which holds all of its descriptors.
        if (!box_) print_message(next.caption, next.text);
    }
}

// The window goes: so do its boxes, shown or waiting.
void SdlWindow::end_message_boxes() {
    pending_boxes_.clear();
    box_.reset();
}

}  // namespace qo
