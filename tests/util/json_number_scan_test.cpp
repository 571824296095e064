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
        {"zeros", [](std::size_t n) { return std::string(n, '0'); }, 0},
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
            ASSERT_LE(scan.bytes_looked_at, 3 * text.size()) << shape.name << ", " << size << " bytes";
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
        const std::string fraction = point < digits.size() ? "." + digits.substr(point) : "";
        const std::string number =
            point == 0 ? "0." + std::string(zeros, '0') + digits : digits.substr(0, point) + fraction;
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

