/*
 * Stores the per-user registry as one text file per key, inside a folder tree built from the key
 * path. Opening a key maps its '\'-separated path to escaped, lower-cased folder names, creates
 * those folders and an empty values file, and returns a RegistryKey that holds only the file's
 * path. Every query and every write then reads the whole file again through read_key_file and
 * parse_line. A write changes the value list in memory, renders it with render_values and replaces
 * the file whole. A file that does not parse marks the key as damaged until
 * registry_set_aside_damaged_key renames it.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "platform/error_text.h"
#include "platform/ascii_name.h"
#include "platform/files.h"
#include "platform/user_folders.h"

namespace qo {
namespace fs = std::filesystem;

namespace {

// The first line must match this exactly, so a file whose first line differs, including an empty
// file, reads as damaged.
constexpr std::string_view kHeader = "QoRegistryKey 1";
constexpr std::string_view kValuesFile = "@values";
constexpr std::string_view kSetAsideSuffix = ".damaged";  // no key folder name starts with '@' like these
// Lowercase digits for both %XX escapes and value data, so rendered files always use lowercase
// hex; hex_digit still accepts uppercase when reading.
constexpr char kHex[] = "0123456789abcdef";

// One parsed line of a key file: name holds the unescaped bytes and data the decoded bytes.
struct StoredValue {
    std::uint32_t type = registry_type::none;
    std::string name;
    std::vector<std::uint8_t> data;
};

using Values = std::vector<StoredValue>;

// Turns an errno code into the error text that every fallible function here returns.
std::unexpected<std::string> failure(int code) { return std::unexpected(os_error_text(code)); }

using platform_detail::same_ascii_name;

// Writes a byte as '%' and two lowercase hex digits; for example ' ' (0x20) becomes "%20".
void append_escaped(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses both escapers. A '%' not followed by two hex digits, as in "a%4" or "%zz", makes the
// whole text invalid rather than being kept literally.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Escapes the bytes that would break the space-separated line: control bytes, space, '%' and DEL.
// Bytes from 0x80 up pass unchanged, so UTF-8 names stay as they are. "My Key" becomes "My%20Key".
std::string escape_value_name(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        if (c <= ' ' || c == '%' || c == 0x7F)
            append_escaped(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Maps one key path component to a folder name. It is lower-cased so keys differing only in case
// share a folder, and '%', '/', '@' and NUL are escaped so no name holds a separator or starts
// with '@' like the values file.
std::string key_folder_name(std::string_view component) {
    std::string out;
    for (unsigned char c : component) {
        if (c == '%' || c == '/' || c == '@' || c == 0)
            append_escaped(out, c);
        else
            out += platform_detail::ascii_name_lower(static_cast<char>(c));
    }
    // A lone "." or ".." would name the folder itself or its parent, so each dot is escaped: ".."
    // becomes "%2e%2e".
    if (out == "." || out == "..") {
        std::string dots;
        for (std::size_t i = 0; i < out.size(); ++i) append_escaped(dots, '.');
        return dots;
    }
    return out;
}

// Parses "<type> <name> <hex>" and rejects the line on any deviation. For example, "4 Size
// 0a000000" yields type 4, name "Size" and data {0x0a,0,0,0}. Everything after the second space is
// data, so an extra space makes the hex invalid.
std::optional<StoredValue> parse_line(std::string_view line) {
    const auto first = line.find(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = line.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    StoredValue value;
    std::string_view type_text = line.substr(0, first);
    // At most ten digits, so the 64-bit accumulator cannot overflow before the range check below
    // rejects values such as 4294967296.
    if (type_text.empty() || type_text.size() > 10) return std::nullopt;
    std::uint64_t type = 0;
    for (char c : type_text) {
        if (c < '0' || c > '9') return std::nullopt;
        type = type * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (type > 0xFFFFFFFFu) return std::nullopt;
    value.type = static_cast<std::uint32_t>(type);
    auto name = unescape(line.substr(first + 1, second - first - 1));
    if (!name) return std::nullopt;
    value.name = std::move(*name);
    std::string_view hex = line.substr(second + 1);
    // Data must be whole bytes of two digits each; an empty data field is a valid empty value.
    if (hex.size() % 2 != 0) return std::nullopt;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        value.data.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return value;
}

// A key file holds a few short values; anything much larger is not one of ours.
constexpr std::size_t kKeyFileMaxSize = 1 << 20;

// Why a key file cannot be used: the system refused to read it, or it is not a key file of this store at all.
struct KeyFileFault {
    // Error text for the caller, either from the system or EBADMSG for a malformed file.
    std::string text;
    // True when what sits at the path is not a usable key file, so setting it aside is the remedy;
    // false when only access was refused.
    bool damaged = false;
};

// Reads a key file; a missing file is an empty key. A file in any other form than ours is damaged, and so is
// a FIFO, a device or a folder in its place, or a file over the size a key file can reach.
std::expected<Values, KeyFileFault> read_key_file(const fs::path& file) {
    // Only a definite ENOENT means an empty key. Any other access failure falls through, so the
    // read reports its real error.
    if (::access(file.c_str(), F_OK) != 0 && errno == ENOENT) return Values{};
    auto text = read_whole_file(file, kKeyFileMaxSize);
    if (!text) {
        // Refused for what is there (not a plain file, or too large), not for who asks: that is damage.
        struct stat st {};
        // A small regular file that could not be read, for instance for lack of permission, is not
        // damaged; a failing stat here also counts as not damaged.
        const bool unusable = ::stat(file.c_str(), &st) == 0 &&
                              (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kKeyFileMaxSize);
        return std::unexpected(KeyFileFault{text.error(), unusable});
    }
    std::string_view rest = *text;
    // Yields lines without their '\n'. A last line without a newline is still returned, and a
    // trailing newline yields no extra empty line.
    auto next_line = [&rest]() -> std::optional<std::string_view> {
        if (rest.empty()) return std::nullopt;
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return line;
    };
    const KeyFileFault damaged{os_error_text(EBADMSG), true};
    if (next_line() != kHeader) return std::unexpected(damaged);
    Values values;
    while (auto line = next_line()) {
        // Blank lines, such as a stray extra newline, are tolerated rather than treated as damage.
        if (line->empty()) continue;
        auto value = parse_line(*line);
        if (!value) return std::unexpected(damaged);
        values.push_back(std::move(*value));
    }
    return values;
}

// The same read for callers that only need the error text; the damaged flag is dropped, so damage
// and refused access both simply fail.
std::expected<Values, std::string> read_values(const fs::path& file) {
    auto values = read_key_file(file);
    if (!values) return std::unexpected(std::move(values.error().text));
    return std::move(*values);
}

// The inverse of read_key_file: the header, then one line per value in list order, so creation
// order survives rewrites. A DWORD 10 named "Size" renders as "4 Size 0a000000".
std::string render_values(const Values& values) {
    std::string text(kHeader);
    text += '\n';
    for (const auto& value : values) {
        text += std::to_string(value.type);
        text += ' ';
        text += escape_value_name(value.name);
        text += ' ';
        for (std::uint8_t byte : value.data) {
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
        text += '\n';
    }
    return text;
}

// Refuses writes into a folder whose owner may not write, even for a user the system would let through.
std::expected<void, std::string> check_writable_folder(const fs::path& folder) {
    // Only the owner's write bit is checked, so even a user the system lets through is refused,
    // which makes such a key behave read-only.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return failure(errno);
    if (!(st.st_mode & S_IWUSR)) return failure(EACCES);
    return {};
}

// Writes the whole key under a temporary name beside it, then renames it over the key file.
std::expected<void, std::string> write_values(const fs::path& file, const Values& values) {
    // Checked first, so a read-only key folder is refused before any temporary file is made; the
    // key file itself gets mode 0600.
    if (auto writable = check_writable_folder(file.parent_path()); !writable) return writable;
    return write_file_replacing(file, render_values(values), 0600);
}

// Creates the folder and its missing parents; a missing folder cannot be made inside a read-only one.
std::expected<void, std::string> create_folders(const fs::path& folder) {
    struct stat st {};
    // An existing path ends the recursion: a folder is fine, and anything else fails with ENOTDIR.
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? std::expected<void, std::string>{} : failure(ENOTDIR);
    if (errno != ENOENT) return failure(errno);
    const fs::path parent = folder.parent_path();
    // The test parent != folder stops at the root, whose parent_path is itself; a relative path
    // stops once its parent is empty.
    if (!parent.empty() && parent != folder) {
        if (auto made = create_folders(parent); !made) return made;
        if (auto writable = check_writable_folder(parent); !writable) return writable;
    }
    // EEXIST is accepted, so a folder that appears between the stat and here is not an error; mode
    // 0777 is narrowed by the umask.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return failure(errno);
    return {};
}

// Returns the first entry whose name matches under same_ascii_name, or null when none does.
const StoredValue* find_value(const Values& values, std::string_view name) {
    for (const auto& value : values)
        if (same_ascii_name(value.name, name)) return &value;
    return nullptr;
}

}  // namespace

// Rereads the whole file on each call. An unreadable or damaged key gives the same empty result as
// an absent value.
std::optional<RegistryValue> RegistryKey::query_value(std::string_view name) const {
    auto values = read_values(file_);
    if (!values) return std::nullopt;
    const StoredValue* value = find_value(*values, name);
    if (!value) return std::nullopt;
    return RegistryValue{value->type, value->data};
}

std::optional<RegistryValueInfo> RegistryKey::query_value_info(std::string_view name) const {
    auto value = query_value(name);
    if (!value) return std::nullopt;
    return RegistryValueInfo{value->type, value->data.size()};
}

std::optional<std::vector<std::uint8_t>> RegistryKey::query_value_data(std::string_view name) const {
    auto value = query_value(name);
    if (!value) return std::nullopt;
    return std::move(value->data);
}

// Reads, modifies and rewrites the whole file; a failed read leaves the file untouched. A matching
// entry keeps its stored name and position, and a new one goes last.
std::expected<void, std::string> RegistryKey::set_value(std::string_view name, std::uint32_t type,
                                                        std::span<const std::uint8_t> data) {
    auto values = read_values(file_);
    if (!values) return std::unexpected(values.error());
    StoredValue* existing = nullptr;
    for (auto& value : *values)
        if (same_ascii_name(value.name, name)) existing = &value;
    if (!existing) {
        // The pointer is taken after push_back, because growing the vector may move its elements.
        values->push_back(StoredValue{type, std::string(name), {}});
        existing = &values->back();
    }
    existing->type = type;
    existing->data.assign(data.begin(), data.end());
    return write_values(file_, *values);
}

std::expected<void, std::string> RegistryKey::set_dword(std::string_view name, std::uint32_t value) {
    // Little-endian byte order: 0x01020304 is stored as 04 03 02 01, which appears as "04030201"
    // in the file.
    const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                            static_cast<std::uint8_t>(value >> 16),
                                            static_cast<std::uint8_t>(value >> 24)};
    return set_value(name, registry_type::dword, bytes);
}

std::optional<fs::path> registry_store_root() {
    auto settings = user_settings_folder();
    if (!settings) return std::nullopt;
    return *settings / "registry";
}

namespace {

// The folder of a key; nothing when no home folder is known.
std::optional<fs::path> key_folder_of(std::string_view key_path) {
    auto root = registry_store_root();
    if (!root) return std::nullopt;
    fs::path folder = *root;
    std::size_t start = 0;
    // Splits on '\'; the <= lets the last component, which has no trailing separator, be taken.
    // "Software\\Qo" gives root/software/qo, and empty components add nothing, so "" maps to the
    // root itself.
    while (start <= key_path.size()) {
        std::size_t end = key_path.find('\\', start);
        if (end == std::string_view::npos) end = key_path.size();
        if (end > start) folder /= key_folder_name(key_path.substr(start, end - start));
        start = end + 1;
    }
    return folder;
}

}  // namespace

std::expected<RegistryKey, std::string> registry_open_key(std::string_view key_path) {
    auto folder = key_folder_of(key_path);
    if (!folder) return failure(ENOENT);
    // The folders come first so the values file has a place to be written.
    if (auto created = create_folders(*folder); !created) return std::unexpected(created.error());
    RegistryKey key(*folder / kValuesFile);
    // A damaged or unreadable file fails the open here; a missing one reads as empty.
    auto values = read_values(key.file());
    if (!values) return std::unexpected(values.error());
    // A key that had no values file gets a header-only one, so an opened key always exists on
    // disk.
    if (::access(key.file().c_str(), F_OK) != 0) {
        if (auto created = write_values(key.file(), *values); !created) return std::unexpected(created.error());
    }
    return key;
}

bool registry_key_damaged(std::string_view key_path) {
    auto folder = key_folder_of(key_path);
    if (!folder) return false;
    // The full fault is needed here rather than read_values, because only it tells damage apart
    // from refused access.
    auto values = read_key_file(*folder / kValuesFile);
    return !values && values.error().damaged;
}

namespace {

// The first of "@values.damaged", "@values.damaged.1", "@values.damaged.2", ... that nothing holds: what an
// earlier damage set aside (a file or a folder) stays where it is.
fs::path free_set_aside_name(const fs::path& file) {
    fs::path aside = file;
    aside += kSetAsideSuffix;
    struct stat st {};
    // Uses lstat, so a dangling symlink or anything else at the name counts as taken; if
    // "@values.damaged" is taken, the next try is "@values.damaged.1".
    for (unsigned n = 1; ::lstat(aside.c_str(), &st) == 0; ++n) {
        aside = file;
        aside += std::string(kSetAsideSuffix) + "." + std::to_string(n);
    }
    return aside;
}

}  // namespace

std::expected<void, std::string> registry_set_aside_damaged_key(std::string_view key_path) {
    // A key that is not damaged, including one whose folder is unknown, returns success untouched.
    if (!registry_key_damaged(key_path)) return {};
    // The dereference holds because a key reported as damaged had its folder found.
    const fs::path file = *key_folder_of(key_path) / kValuesFile;
    // The same owner-write rule as for writes applies, so a read-only key folder refuses the
    // rename.
    if (auto writable = check_writable_folder(file.parent_path()); !writable) return writable;
    return rename_replace(file, free_set_aside_name(file));
}

}  // namespace qo
