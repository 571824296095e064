#include "util/json_number_scan.h"

#include <algorithm>

namespace qo::json {
namespace {

// The significant digits of 2^1024 - 2^970, halfway between the largest double and the next power of two: a
// number at least this large rounds (to even) beyond every double. Its power of ten is 308.
constexpr std::string_view OVERFLOW_DIGITS =
    "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286"
    "416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571"
    "366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792";
constexpr long long OVERFLOW_POWER = 308;
// Exponents are saturated here, far beyond any double's and beyond any text's length.
constexpr long long EXPONENT_CAP = 1'000'000'000'000'000LL;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// What a number's digits say about its size, learnt one digit at a time.
class Magnitude {
public:
    void integer_digit(char d) {
        if (!significant_ && d == '0') return;
        significant_ = true;
        ++integer_digits_;
        compare(d);
    }

    void fraction_digit(char d) {
        ++fraction_digits_;
        if (!significant_) {
            if (d == '0') return;
            significant_ = true;
            first_fraction_digit_ = fraction_digits_;
        }
        compare(d);
    }

    void exponent_digit(char d) { exponent_ = std::min(exponent_ * 10 + (d - '0'), EXPONENT_CAP); }
    void negative_exponent() { exponent_negative_ = true; }

    // True when the number rounds beyond the largest double (one too small for a double reads as 0).
    bool overflows() const {
        if (!significant_) return false;
        const long long exponent = exponent_negative_ ? -exponent_ : exponent_;
        const long long power = integer_digits_ > 0 ? integer_digits_ - 1 : -first_fraction_digit_;
        const long long magnitude = power + exponent;
        if (magnitude != OVERFLOW_POWER) return magnitude > OVERFLOW_POWER;
        // Fewer digits than the halfway point's, all equal to its first ones: smaller, as its last digit is not 0.
        const bool shorter = order_ == 0 && compared_ < OVERFLOW_DIGITS.size();
        return order_ > 0 || (order_ == 0 && !shorter);
    }

private:
    // Compares the significant digits, in order, with those of the halfway point.
    void compare(char d) {
        if (order_ != 0) return;
        if (compared_ < OVERFLOW_DIGITS.size()) {
            order_ = d < OVERFLOW_DIGITS[compared_] ? -1 : d > OVERFLOW_DIGITS[compared_] ? 1 : 0;
            ++compared_;
        } else if (d != '0') {
            order_ = 1;
        }
    }

    bool significant_ = false;
    long long integer_digits_ = 0;       // from the first significant one
    long long fraction_digits_ = 0;
    long long first_fraction_digit_ = 0;  // its place after the point, when the integer part is 0
    long long exponent_ = 0;
    bool exponent_negative_ = false;
    int order_ = 0;  // the digits so far against the halfway point's: -1 smaller, 1 larger, 0 equal
    std::size_t compared_ = 0;
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    NumberScan run() && {
        while (at_ < text_.size()) {
            const int c = look();
            if (c == '"') {
                ++at_;
                skip_string();
            } else if (c == '-' || is_digit(c)) {
                scan_number(c);
            } else {
                ++at_;
            }
        }
        return std::move(result_);
    }

private:
    // The byte at the cursor, or -1 at the end of the text.
    int look() {
        ++result_.bytes_looked_at;
        return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1;
    }

    // Moves past the byte at the cursor and looks at the next one.
    int next() {
        ++at_;
        return look();
    }

    // From just after an opening quote to just after the closing one (or the end of the text).
    void skip_string() {
        while (at_ < text_.size()) {
            const int c = look();
            at_ += c == '\\' ? 2 : 1;
            if (c == '"') return;
        }
    }

    // Reads the number token that starts with `c`, the byte at the cursor. A run that stops being a number ('.' or
    // an exponent without digits, a lone '-') leaves the cursor on the byte where it stopped: a number starting
    // inside the run would stop at the same place (or be a lone 0), so the scan goes on from there.
    void scan_number(int c) {
        const std::size_t begin = at_;
        Magnitude magnitude;
        if (c == '-') c = next();
        if (!is_digit(c)) return;
        if (c == '0') {
            c = next();
        } else {
            for (; is_digit(c); c = next()) magnitude.integer_digit(static_cast<char>(c));
        }
        if (c == '.') {
            c = next();
            if (!is_digit(c)) return;
            for (; is_digit(c); c = next()) magnitude.fraction_digit(static_cast<char>(c));
        }
        if (c == 'e' || c == 'E') {
            c = next();
            if (c == '+' || c == '-') {
                if (c == '-') magnitude.negative_exponent();
                c = next();
            }
            if (!is_digit(c)) return;
            for (; is_digit(c); c = next()) magnitude.exponent_digit(static_cast<char>(c));
        }
        if (magnitude.overflows()) result_.overflowing.push_back({begin, at_});
    }

    std::string_view text_;
    std::size_t at_ = 0;
    NumberScan result_;
};

}  // namespace

NumberScan find_overflowing_numbers(std::string_view text) { return Scanner(text).run(); }

}  // namespace qo::json
