// Writing a record in the pretty form every JSON document of the launcher is saved in.
#include "util/json_record.h"

#include <fmt/format.h>

#include "util/utf16.h"

namespace qo::json {
namespace {

void append_json_string(std::string& out, std::string_view raw) {
    // The document must stay valid UTF-8 even when a text was built from arbitrary bytes.
    const std::string repaired = is_valid_utf8(raw) ? std::string() : utf8_lossy(raw);
    // When the input is already valid UTF-8, repaired stays empty and the original bytes are used
    // without a copy.
    const std::string_view s = repaired.empty() ? raw : std::string_view(repaired);
    out.push_back('"');
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Copies the plain bytes before the one being escaped, and run moves past it; for a"b, "a"
        // is copied, \" is appended and run becomes 2.
        out.append(s.substr(run, i - run));
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        }
    }
    // Copies the bytes after the last escaped one, or the whole string when none needed escaping.
    out.append(s.substr(run));
    out.push_back('"');
}

// Two spaces per nesting level.
void append_indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

// Declared ahead because record and list fields recurse back into it.
void append_record(std::string& out, const RecordType& type, const void* record, int level);

// level is the indent of the line holding the key, and lines nested inside the value go one level
// deeper.
void append_field_value(std::string& out, const Field& field, const void* member, int level) {
    switch (field.kind) {
        case FieldKind::text: {
            const auto& text = *static_cast<const std::optional<std::string>*>(member);
            if (text) {
                append_json_string(out, *text);
            } else {
                out += "null";
            }
            return;
        }
        case FieldKind::flag: out += *static_cast<const bool*>(member) ? "true" : "false"; return;
        case FieldKind::size: out += fmt::format("{}", *static_cast<const std::uint64_t*>(member)); return;
        case FieldKind::record:
            if (field.present(member)) {
                // A present optional record is written from its element 0.
                append_record(out, field.nested(), field.element(member, 0), level);
            } else {
                out += "null";
            }
            return;
        case FieldKind::record_list: {
            // An absent list is written as null and a present empty one as [], so the reader can
            // tell them apart.
            if (!field.present(member)) {
                out += "null";
                return;
            }
            const std::size_t count = field.element_count(member);
            if (count == 0) {
                out += "[]";
                return;
            }
            out += "[\n";
            for (std::size_t i = 0; i < count; ++i) {
                append_indent(out, level + 1);
                append_record(out, field.nested(), field.element(member, i), level + 1);
                // A comma follows every element but the last.
                out += i + 1 < count ? ",\n" : "\n";
            }
            append_indent(out, level);
            out += "]";
            return;
        }
    }
}

// Only a flag marked omit_when_false that holds false is left out; every other field is written.
bool is_written(const Field& field, const void* record) {
    return field.kind != FieldKind::flag || field.flag_write != FlagWrite::omit_when_false ||
           *static_cast<const bool*>(field.member_const(record));
}

void append_record(std::string& out, const RecordType& type, const void* record, int level) {
    std::size_t remaining = 0;
    // The written fields are counted first so the loop knows which one is last; a record with none
    // becomes {}.
    for (const Field& field : type.fields) remaining += is_written(field, record) ? 1 : 0;
    if (remaining == 0) {
        out += "{}";
        return;
    }
    out += "{\n";
    for (const Field& field : type.fields) {
        if (!is_written(field, record)) continue;
        append_indent(out, level + 1);
        append_json_string(out, field.key);
        out += ": ";
        append_field_value(out, field, field.member_const(record), level + 1);
        // remaining is decremented before the test, so only the last written field ends without a
        // comma.
        out += --remaining > 0 ? ",\n" : "\n";
    }
    append_indent(out, level);
    out += "}";
}

}  // namespace

// Level 0 puts the root's braces at column 0 and its fields two spaces in; no final newline is
// added.
std::string write_record_pretty(const RecordType& type, const void* record) {
    std::string out;
    append_record(out, type, record, 0);
    return out;
}

}  // namespace qo::json
