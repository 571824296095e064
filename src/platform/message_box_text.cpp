#include "platform/message_box_text.h"

#include <vector>

namespace qo {
namespace {

// The title bar is drawn by the window manager, which can show "…". The box draws its text with the X server's
// core fonts, which need not hold it (the Latin-1 ones do not, and show other glyphs in its place).
constexpr std::string_view kCaptionEllipsis = "…";
constexpr std::string_view kTextEllipsis = "...";

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the first `count` characters of `text` (all of it when it is shorter). A character is a byte
// with the continuation bytes after it, three at most, so broken UTF-8 cannot make one character long.
std::size_t prefix_bytes(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
        const std::size_t start = pos++;
        while (pos < text.size() && pos - start < 4 && continuation_byte(text[pos])) ++pos;
    }
    return pos;
}

// The first line of the box for a line of text (no line break in it): all of it when it fits, else up to its
// last blank in the second half of the width, else as much as the width holds.
std::string_view first_wrapped_piece(std::string_view line) {
    const std::size_t fits = prefix_bytes(line, SHOWN_LINE_LENGTH);
    if (fits == line.size()) return line;
    const std::size_t blank = line.substr(0, fits).rfind(' ');
    if (blank != std::string_view::npos && blank >= prefix_bytes(line, SHOWN_LINE_LENGTH / 2)) {
        return line.substr(0, blank + 1);
    }
    return line.substr(0, fits);
}

// The lines of the box, in order, until one more than the box shows has been found: only the start of a text
// of any size is looked at.
std::vector<std::string_view> box_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t line_start = 0;
    for (;;) {
        const std::size_t line_end = text.find('\n', line_start);
        std::string_view line = text.substr(line_start, line_end == std::string_view::npos ? std::string_view::npos
                                                                                             : line_end - line_start);
        do {
            const std::string_view piece = first_wrapped_piece(line);
            lines.push_back(piece);
            if (lines.size() > SHOWN_LINES) return lines;
            line.remove_prefix(piece.size());
        } while (!line.empty());
        if (line_end == std::string_view::npos) return lines;
        line_start = line_end + 1;
    }
}

}  // namespace

std::string shown_caption(std::string_view caption) {
    if (prefix_bytes(caption, SHOWN_CAPTION_LENGTH) == caption.size()) return std::string(caption);
    std::string cut(caption.substr(0, prefix_bytes(caption, SHOWN_CAPTION_LENGTH - 1)));
    cut += kCaptionEllipsis;
    return cut;
}

std::string shown_text(std::string_view text) {
    std::vector<std::string_view> lines = box_lines(text);
    const bool cut = lines.size() > SHOWN_LINES;
    if (cut) lines.resize(SHOWN_LINES);
    std::string shown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) shown += '\n';
        // The last line shown ends with the ellipsis when more would follow (and keeps its length).
        if (cut && i + 1 == lines.size()) {
            std::string last(lines[i].substr(0, prefix_bytes(lines[i], SHOWN_LINE_LENGTH - kTextEllipsis.size())));
            last += kTextEllipsis;
            shown += last;
        } else {
            shown.append(lines[i]);
        }
    }
    return shown;
}

}  // namespace qo
