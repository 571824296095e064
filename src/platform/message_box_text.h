#pragma once
// What a message box shows of its caption and text. SDL's X11 box lays every line out whole, one line of the box
// per line of text, in a window as large as the text: a text of megabytes or of thousands of lines cannot be shown
// (the X server refuses the window, or places it far off the screen). The box shows a bounded part of any text,
// cut with an ellipsis where something was left out; the whole text is only ever printed.
#include <cstddef>
#include <string>
#include <string_view>

namespace qo {

inline constexpr std::size_t SHOWN_CAPTION_LENGTH = 100;  // characters
inline constexpr std::size_t SHOWN_LINE_LENGTH = 100;     // characters in one line of the box
inline constexpr std::size_t SHOWN_LINES = 24;

// The caption (the box's title) when it has at most SHOWN_CAPTION_LENGTH characters, else its beginning with "…"
// to that length.
std::string shown_caption(std::string_view caption);

// The text as the box shows it: its lines, each longer one wrapped (after its last blank in the second half of the
// width, else at the width), at most SHOWN_LINES of them; when more would follow, the last one shown ends with
// "..." (the core X fonts the box draws with need not hold "…"). Bytes of broken UTF-8 count as characters of their own (a lead byte with at most three followers), so no
// input makes a line longer than four bytes a character. Applying it to its own result changes nothing.
std::string shown_text(std::string_view text);

}  // namespace qo
