// Feeds arbitrary bytes to the JSON record reader and checks what must hold for every input:
// - the number scan looks at each byte a bounded number of times (its cost grows with the length alone);
// - every number it reports as beyond a double is one the C library rounds to infinity;
// - a rejected document's message ends with its position; an accepted one, written and read again, is equal.
// Address and undefined-behaviour sanitizers catch the rest.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "util/json_number_scan.h"
#include "util/json_record.h"

namespace {

struct Entry {
    std::optional<std::string> path;
    std::uint64_t size = 0;
    bool flag = false;
    bool operator==(const Entry&) const = default;
};

struct Document {
    std::optional<std::string> name;
    bool enabled = false;
    std::uint64_t count = 0;
    std::optional<std::vector<Entry>> entries;
    std::optional<Entry> main;
    bool operator==(const Document&) const = default;
};

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// " at line L column C" closes the message.
bool ends_with_position(std::string_view message) {
    const std::size_t at = message.rfind(" at line ");
    if (at == std::string_view::npos) return false;
    const std::string_view rest = message.substr(at + 9);
    const std::size_t column = rest.find(" column ");
    if (column == std::string_view::npos || column == 0) return false;
    const auto digits = [](std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == s.npos; };
    return digits(rest.substr(0, column)) && digits(rest.substr(column + 8));
}

void check_number_scan(std::string_view text) {
    const qo::json::NumberScan scan = qo::json::find_overflowing_numbers(text);
    require(scan.bytes_looked_at <= 3 * text.size() + 3, "the number scan's cost grows with the length alone");
    for (const qo::json::NumberSpan& span : scan.overflowing) {
        const std::string token(text.substr(span.begin, span.end - span.begin));
        require(std::isinf(std::strtod(token.c_str(), nullptr)), "a reported number is beyond a double");
    }
}

}  // namespace

namespace qo::json {
template <>
struct RecordTraits<Entry> {
    static const RecordType& type() {
        static const RecordType t{"Entry", {text<&Entry::path>("Path"), size<&Entry::size>("Size"),
                                            flag<&Entry::flag>("Flag", FlagWrite::omit_when_false)}};
        return t;
    }
};
template <>
struct RecordTraits<Document> {
    static const RecordType& type() {
        static const RecordType t{"Document",
                                  {text<&Document::name>("Name"), flag<&Document::enabled>("Enabled"),
                                   size<&Document::count>("Count"), record_list<&Document::entries>("Entries"),
                                   record<&Document::main>("Main")}};
        return t;
    }
};
}  // namespace qo::json

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_number_scan(text);
    const auto document = qo::json::read_record<Document>(text, {.skip_utf8_bom = true});
    if (!document) {
        require(ends_with_position(document.error()), "an error message ends with its position");
        return 0;
    }
    const auto again = qo::json::read_record<Document>(qo::json::write_record(*document));
    require(again && *again == *document, "a written document reads back equal");
    return 0;
}
