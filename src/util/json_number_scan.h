#pragma once
// Finds the numbers of a JSON text that a double cannot hold, for the record reader (json_record_reader.cpp):
// the JSON library stops a whole parse at such a number, even under a key the record skips, so the reader blanks
// them beforehand and reports or skips them itself.
#include <cstddef>
#include <string_view>
#include <vector>

namespace qo::json {

// A number token of the text: bytes [begin, end).
struct NumberSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const NumberSpan&) const = default;
};

struct NumberScan {
    // The number tokens outside strings whose value rounds beyond the largest double, in text order.
    std::vector<NumberSpan> overflowing;
    // How many times the scan looked at a byte of the text: its whole cost, which grows with the text's length
    // alone.
    std::size_t bytes_looked_at = 0;
};

// One pass over the text: each number token (the JSON grammar: '-'? int frac? exp?) is classified as it is met,
// and a run that is no complete number is passed over once, from where it stopped being one.
NumberScan find_overflowing_numbers(std::string_view text);

}  // namespace qo::json
