#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box_text.h"
#include "support/scoped_env.h"
#include "util/utf8_decode.h"

namespace qo {
namespace {

TEST(MessageBox, WithoutADisplayCaptionAndTextGoToStandardError) {
    test::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ::testing::internal::CaptureStderr();
    show_message_box("QoFenro", "Manifesto gerado com sucesso.", MessageBoxKind::Information);
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("QoFenro"), std::string::npos);
    EXPECT_NE(output.find("Manifesto gerado com sucesso."), std::string::npos);
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

std::string without_breaks(std::string_view text) {
    std::string joined;
    for (char c : text) {
        if (c != '\n') joined += c;
    }
    return joined;
}

// Code points of well-formed UTF-8; nothing when some bytes are ill-formed.
std::optional<std::size_t> code_points(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        const Utf8Step step = decode_utf8_at(text, pos);
        if (!step.valid) return std::nullopt;
        pos += step.length;
    }
    return count;
}

// Hostile texts for the box: whatever comes in, the box gets at most its line count of lines no wider than its
// width, which are the start of the text (the line breaks aside) and whole characters, the rest cut with "...".
TEST(MessageBoxText, AnyTextIsCutToTheStartOfItselfWithinTheBoxLimits) {
    struct Case {
        const char* name;
        std::string text;
        bool cut;  // more than the box holds
    };
    const std::string full_line(SHOWN_LINE_LENGTH, 'x');
    const Case cases[] = {
        {"empty", "", false},
        {"a real message", "Não foi possível abrir o jogo:\nA assinatura de Main.exe não confere.", false},
        {"exactly the box", repeat(full_line + "\n", SHOWN_LINES - 1) + full_line, false},
        {"one character too many", repeat(full_line + "\n", SHOWN_LINES - 1) + full_line + "y", true},
        {"one line too many", repeat(full_line + "\n", SHOWN_LINES), true},
        {"140,000 characters on one line", std::string(140'000, 'a'), true},
        {"30,000 lines", repeat("linha\n", 30'000), true},
        {"30,000 empty lines", std::string(30'000, '\n'), true},
        {"words wrapped at blanks", repeat("palavra ", 60), false},
        {"two-byte characters", repeat("ção", 20'000), true},
        {"four-byte characters across the width", "x" + repeat("\xF0\x9F\x98\x80", 5'000), true},
        {"one lead byte and a megabyte of continuation bytes", "a\xC3" + std::string(1 << 20, '\x80'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = shown_text(c.text);
        const auto lines = lines_of(shown);
        EXPECT_LE(lines.size(), SHOWN_LINES);
        const bool well_formed = code_points(c.text).has_value();
        for (std::string_view line : lines) {
            EXPECT_LE(line.size(), 4 * SHOWN_LINE_LENGTH);
            // A cut or a wrap never splits a character.
            if (well_formed) {
                EXPECT_LE(code_points(line).value_or(SHOWN_LINE_LENGTH + 1), SHOWN_LINE_LENGTH);
            }
        }
        EXPECT_EQ(shown_text(shown), shown) << "bounding a bounded text changed it";

        std::string body = without_breaks(shown);
        if (c.cut) {
            ASSERT_TRUE(body.ends_with("...")) << shown;
            body.resize(body.size() - 3);
        }
        const std::string original = without_breaks(c.text);
        // Only line breaks are added (to the whole text when it is not cut); a cut text fills the box.
        EXPECT_TRUE(original.starts_with(body));
        if (c.cut) {
            EXPECT_EQ(lines.size(), SHOWN_LINES);
        } else {
            EXPECT_EQ(body, original);
        }
    }
}

TEST(MessageBoxText, ACaptionIsCutToItsLimitWithAnEllipsis) {
    EXPECT_EQ(shown_caption("QoFenro"), "QoFenro");
    EXPECT_EQ(shown_caption(""), "");
    const std::string at_limit = repeat("ç", SHOWN_CAPTION_LENGTH);
    EXPECT_EQ(shown_caption(at_limit), at_limit);
    EXPECT_EQ(shown_caption(at_limit + "a"), repeat("ç", SHOWN_CAPTION_LENGTH - 1) + "…");
    EXPECT_EQ(shown_caption(std::string(140'000, 'S')), std::string(SHOWN_CAPTION_LENGTH - 1, 'S') + "…");
}

}  // namespace
}  // namespace qo
