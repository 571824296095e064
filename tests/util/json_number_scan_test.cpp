#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "util/json_number_scan.h"

namespace {

using qo::json::find_overflowing_numbers;
using qo::json::NumberSpan;

// Runs of digits that end where no number can, valid numbers far beyond a double, and strings of the same
// length: the scan's cost per byte stays under one bound from 1 KiB to 1 MiB.
TEST(JsonNumberScan, CostGrowsWithTheLengthAlone) {
    struct Shape {
        const char* name;
        std::string (*body)(std::size_t size);
        std::size_t overflowing;
    };
    const Shape shapes[] = {
        {"digits then '.'", [](std::size_t n) { return std::string(n, '9') + "."; }, 0},
        {"digits then 'e'", [](std::size_t n) { return std::string(n, '9') + "e+"; }, 0},
        {"fraction then 'e'", [](std::size_t n) { return "-1." + std::string(n, '9') + "E"; }, 0},
        {"minus signs", [](std::size_t n) { return std::string(n, '-'); }, 0},
        {"digit-point pairs", [](std::size_t n) {
             std::string s;
             while (s.size() < n) s += "9.";
             return s;
         }, 0},
        {"integer beyond a double", [](std::size_t n) { return std::string(n, '9'); }, 1},
        {"string of digits", [](std::size_t n) { return "\"" + std::string(n, '9') + "\""; }, 0},
    };
    for (const Shape& shape : shapes) {
        for (std::size_t size = 1024; size <= (1u << 20); size *= 4) {
            const std::string text = "{\"X\": " + shape.body(size) + "}";
            const auto scan = find_overflowing_numbers(text);
            ASSERT_LE(scan.bytes_looked_at, 4 * text.size()) << shape.name << ", " << size << " bytes";
            EXPECT_EQ(scan.overflowing.size(), shape.overflowing) << shape.name << ", " << size << " bytes";
        }
    }
}

bool strtod_overflows(const std::string& number) {
    errno = 0;
    const double value = std::strtod(number.c_str(), nullptr);
    return errno == ERANGE && std::isinf(value);
}

// The scan's own rounding decision against the C library's, on numbers around the largest double written in many
// ways (leading zeros, the point moved, long tails, huge exponents) and on numbers far from it.
TEST(JsonNumberScan, OverflowAgreesWithTheCLibraryAroundTheLargestDouble) {
    const std::string halfway =
        "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286"
        "416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571"
        "366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792";
    std::vector<std::string> numbers = {
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "-1.8e308", "1e309",
        "1e308",  "0e999999", "0.0e400", "1e-999", "10e307", "0.1e310", "0.01e310", "17976931348623159e292",
        "1e99999999999999999999999", "1e-99999999999999999999999", halfway, halfway + "0", halfway + "1",
        "-" + halfway, halfway.substr(0, 308) + "1", halfway.substr(0, 308) + "3", halfway.substr(0, 100),
        "0." + halfway + "e309", "0.000" + halfway + "e312", halfway.substr(0, 1) + "." + halfway.substr(1) + "e308",
        halfway.substr(0, 50) + "." + halfway.substr(50) + "0000e259", halfway + "e-1", halfway + "e1",
        "0." + std::string(2000, '0') + "1e2310", "0." + std::string(2000, '0') + "1e2308", std::string(400, '9'),
    };
    std::mt19937 random(21);
    for (int i = 0; i < 3000; ++i) {
        // A prefix of the halfway digits, one digit nudged, the point and the exponent placed so the power is ~308.
        std::string digits = halfway.substr(0, 1 + random() % (halfway.size() + 20));
        if (digits.size() > halfway.size()) digits += std::string(digits.size() - halfway.size(), '0');
        digits[random() % digits.size()] = static_cast<char>('0' + random() % 10);
        const std::size_t zeros = random() % 4;
        const std::size_t point = random() % (digits.size() + 1);
        const long long exponent = 309 - static_cast<long long>(point) + static_cast<long long>(zeros) -
                                   static_cast<long long>(random() % 3);
        std::string number = point == 0 ? "0." + std::string(zeros, '0') + digits
                                        : digits.substr(0, point) + (point < digits.size() ? "." + digits.substr(point) : "");
        if (digits[0] == '0' && point > 1) continue;  // a leading 0 ends the integer part
        numbers.push_back(number + "e" + std::to_string(exponent));
    }
    for (const std::string& number : numbers) {
        const auto scan = find_overflowing_numbers(number);
        EXPECT_EQ(!scan.overflowing.empty(), strtod_overflows(number)) << number;
        if (!scan.overflowing.empty()) {
            EXPECT_EQ(scan.overflowing[0], (NumberSpan{0, number.size()})) << number;
        }
    }
}

}  // namespace

// ---- temporary: the former scan, as an oracle ----
#include <charconv>
#include <algorithm>
namespace old_scan {
struct TokenSpan { std::size_t begin = 0; std::size_t end = 0; };
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view text, std::size_t at) {
    while (at < text.size() && is_digit(text[at])) ++at;
    return at;
}

// The end of the JSON number token that starts at `at` (the lexer's grammar), or npos when none does.
std::size_t number_token_end(std::string_view text, std::size_t at) {
    if (at < text.size() && text[at] == '-') ++at;
    if (at >= text.size() || !is_digit(text[at])) return std::string_view::npos;
    at = text[at] == '0' ? at + 1 : skip_digits(text, at);
    if (at < text.size() && text[at] == '.') {
        if (at + 1 >= text.size() || !is_digit(text[at + 1])) return std::string_view::npos;
        at = skip_digits(text, at + 1);
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (at >= text.size() || !is_digit(text[at])) return std::string_view::npos;
        at = skip_digits(text, at);
    }
    return at;
}

// The power of ten of a number's first significant digit, its exponent saturated far beyond any double's.
long long decimal_magnitude(std::string_view token) {
    const std::size_t e = token.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = token.substr(e + 1);
        const bool negative = digits.starts_with('-');
        if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
        for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    const std::string_view mantissa = token.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;  // zero
    const auto first_at = static_cast<long long>(first);
    const auto point_at = static_cast<long long>(point);
    return exponent + (first < point ? point_at - first_at - 1 : point_at - first_at);
}

// True for a number whose magnitude exceeds the largest double (one too small for a double reads as 0).
bool overflows_double(std::string_view token) {
    double value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    return result.ec == std::errc::result_out_of_range && decimal_magnitude(token) > 0;
}

struct TokenSpanUnused {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The number tokens outside strings that exceed a double, in text order.
std::vector<TokenSpan> overflowing_numbers(std::string_view text) {
    std::vector<TokenSpan> spans;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (in_string) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '-' || is_digit(c)) {
            const std::size_t end = number_token_end(text, at);
            if (end == std::string_view::npos) continue;
            if (overflows_double(text.substr(at, end - at))) spans.push_back({at, end});
            at = end - 1;
        }
    }
    return spans;
}
}  // namespace old_scan

namespace {
TEST(JsonNumberScanOracle, FormerScanAgrees) {
    std::vector<std::string> docs = {
        "999.", "1e", "1.5e+", "\"1e999\" 1e999", "\"\\\"1e999\" 1e999", "-", "--1e999", "1.5.3e999", "0123e999",
        "-0.e999", "1e999e999", "1e-", "1e--5", "1.5e+-1e999", "[1e999,2e999,\"\\\\\",3e999]", "0e9999 00e9999",
        "1E400.5", "\"unterminated 1e999", "\\1e999", "9.9.9e999",
    };
    std::mt19937 random(7);
    const std::string alphabet = "0123456789999.-+eE\"\\ ,[]{}";
    for (int i = 0; i < 200000; ++i) {
        std::string doc;
        const std::size_t length = random() % 40;
        for (std::size_t k = 0; k < length; ++k) {
            if (random() % 30 == 0) doc += std::string(300 + random() % 20, '9');
            else doc += alphabet[random() % alphabet.size()];
        }
        docs.push_back(doc);
    }
    for (const std::string& doc : docs) {
        const auto former = old_scan::overflowing_numbers(doc);
        const auto now = find_overflowing_numbers(doc).overflowing;
        ASSERT_EQ(former.size(), now.size()) << doc;
        for (std::size_t k = 0; k < now.size(); ++k) {
            ASSERT_EQ(former[k].begin, now[k].begin) << doc;
            ASSERT_EQ(former[k].end, now[k].end) << doc;
        }
    }
}
}  // namespace
