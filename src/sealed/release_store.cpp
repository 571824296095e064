/*
 * Keeps the sealed-release layout inside the game folder consistent and guarded. Paths are
 * compared as normalized text: ensure_inside_root walks from a path up to the root, refusing "."
 * or ".." parts and any existing component that is_reparse_point flags, while
 * ensure_way_inside_root applies that walk to the parent only. Every write goes through
 * replace_file_atomically, which guards the file and its ".next" sibling, clears a non-regular
 * file from the target's place, then writes and renames. Reads of the active-release record and of
 * release lists are size-capped, refuse a final link, and a list must verify against the key.
 * Cleanup and pruning never follow links, and they ignore errors.
 */
#include "sealed/release_store.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/error_text.h"
#include "sealed/release_list.h"
#include "util/sha256.h"

namespace qo {
namespace fs = std::filesystem;

namespace {

constexpr const char* OUTSIDE_ROOT = "o arquivo está fora da pasta do QoFenro.";
constexpr const char* REDIRECTED = "a pasta do QoFenro não aceita redirecionamentos locais.";
constexpr const char* UPDATE_RUNNING = "outra atualização do QoFenro está em andamento.";
// Both the length of every release identifier and the read cap for the active-release record.
constexpr std::size_t RELEASE_ID_LENGTH = 32;
// With recursion allowed only while depth < 4, levels 1 to 4 below the release folder are cleaned
// and nothing deeper is entered.
constexpr int CLEANUP_MAX_DEPTH = 4;

// Reads a whole file of at most `limit` bytes; nothing when it cannot be read or is longer.
std::optional<std::string> read_file_up_to(const fs::path& file, std::size_t limit) {
    // One byte past the limit is read so that an over-long file can be told from one exactly at
    // the limit: with limit 32, a 33-byte file comes back as 33 bytes and is refused.
    auto bytes = read_file_head(file, limit + 1, FinalLink::refuse);
    if (!bytes || bytes->size() > limit) return std::nullopt;
    return bytes;
}

// The components of `relative` ('/'-separated) include "." or "..".
bool has_dot_component(std::string_view relative) {
    // Empty parts, from a leading or doubled slash, are not dot parts. "a/../b" yields "a", then
    // "..", and returns true.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = relative.find('/', start);
        std::string_view part = relative.substr(start, end == std::string_view::npos ? end : end - start);
        if (part == "." || part == "..") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

bool is_strictly_below(std::string_view candidate, std::string_view root) {
    // The separator check keeps a prefix sibling out: "/g/QoFenro2/x" is not below "/g/QoFenro"
    // because the next character is '2'. A path equal to the root is not strictly below it.
    return candidate.size() > root.size() && candidate.starts_with(root) && candidate[root.size()] == '/';
}

std::string entry_name(const fs::directory_entry& entry) { return entry.path().filename().string(); }

// Removes a folder tree without ever following a symbolic link or entering a mount point: links are removed as
// links, mount points are left (and so is every folder above them). Errors inside are ignored; the result is
// the removal of the folder itself.
std::error_code remove_tree_in_place(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> children;
    // Children are gathered before any removal so that deleting does not disturb the listing. A
    // listing error keeps what was gathered so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) children.push_back(it->path());
    for (const fs::path& child : children) {
        std::error_code child_ec;
        // Mount points report as folders, so they are caught here first and are never entered.
        if (is_reparse_point(child)) {
            fs::remove(child, child_ec);  // a link goes; an occupied mount point refuses
        } else if (fs::symlink_status(child, child_ec).type() == fs::file_type::directory) {
            // The child's result is ignored; a leftover shows up as the failed removal of this
            // folder.
            remove_tree_in_place(child);
        } else {
            fs::remove(child, child_ec);
        }
    }
    fs::remove(folder, ec);
    return ec;
}

}  // namespace

fs::path release_folder_path(const fs::path& root, std::string_view release_id) {
    return root / VERSIONS_FOLDER / release_id;
}

// "a//b/" becomes "a/b". No "." or ".." is resolved, so those are left for has_dot_component to
// catch.
std::string normalize_path_for_compare(const fs::path& path) {
    const std::string& text = path.native();
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

std::expected<void, std::string> ensure_inside_root(const fs::path& root, const fs::path& path) {
    const std::string r = normalize_path_for_compare(root);
    std::string c = normalize_path_for_compare(path);
    // Only the part below the root is checked for dots. A path not below the root falls through to
    // the loop, which refuses it unless it equals the root.
    if (is_strictly_below(c, r) && has_dot_component(std::string_view(c).substr(r.size() + 1)))
        return std::unexpected(OUTSIDE_ROOT);
    // Each round checks the current path, then trims its last component. Root "/g" and
    // "/g/Versions/ab/release.kxm" check the file, "/g/Versions/ab" and "/g/Versions", then stop
    // at "/g".
    for (;;) {
        if (c == r) return {};
        if (!is_strictly_below(c, r)) return std::unexpected(OUTSIDE_ROOT);
        // A component that does not exist yet is not inspected; the walk goes on to its parent.
        if (is_reparse_point(fs::path(c))) return std::unexpected(REDIRECTED);
        std::size_t slash = c.rfind('/');
        if (slash == std::string::npos) return std::unexpected(OUTSIDE_ROOT);
        c.resize(slash);
    }
}

std::expected<void, std::string> ensure_way_inside_root(const fs::path& root, const fs::path& path) {
    const std::string r = normalize_path_for_compare(root);
    const std::string c = normalize_path_for_compare(path);
    if (!is_strictly_below(c, r) || has_dot_component(std::string_view(c).substr(r.size() + 1)))
        return std::unexpected(OUTSIDE_ROOT);
    // The parent may be the root itself: for "/g/active-release" it is "/g", which passes at once.
    return ensure_inside_root(root, fs::path(c.substr(0, c.rfind('/'))));
}

std::expected<void, std::string> clear_place_of_file(const fs::path& file) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(file, ec).type();
    // A missing file comes back as not_found without an error, so the type is tested before ec.
    if (type == fs::file_type::not_found || type == fs::file_type::regular) return {};
    if (ec) return std::unexpected(os_error_text(ec));
    if (type == fs::file_type::directory) {
        if (is_reparse_point(file)) return std::unexpected(REDIRECTED);  // a mount point: never emptied
        // The result is the folder's own removal, so a mount point left inside makes this fail.
        ec = remove_tree_in_place(file);
    } else {
        fs::remove(file, ec);  // a link, FIFO, socket or device: the name goes, nothing it names
    }
    if (ec) return std::unexpected(os_error_text(ec));
    return {};
}

fs::path release_path_to_pathbuf(const fs::path& base, std::string_view list_path) {
    fs::path out = base;
    std::size_t start = 0;
    // Using <= lets the part after the last slash be joined. Empty parts are skipped, so
    // "Data//x/" gives base/Data/x.
    while (start <= list_path.size()) {
        std::size_t end = list_path.find('/', start);
        if (end == std::string_view::npos) end = list_path.size();
        if (end > start) out /= fs::path(std::string(list_path.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

ActiveRelease load_active_release(const fs::path& root, const ReleaseKey& key) {
    const ActiveRelease fallback{root};
    const fs::path record = root / ACTIVE_RELEASE_FILE;
    if (!ensure_inside_root(root, record)) return fallback;
    // Exactly 32 lowercase hex bytes are required, so a record with a trailing line end falls back
    // to the root.
    auto id = read_file_up_to(record, RELEASE_ID_LENGTH);
    if (!id || !is_lower_hex(*id, RELEASE_ID_LENGTH)) return fallback;

    const fs::path folder = release_folder_path(root, *id);
    auto list = read_stored_release_list(root, folder, key);
    // A folder that holds a verified list of another release is not taken as the active one.
    if (!list || list->release_id != *id) return fallback;
    return ActiveRelease{folder};
}

std::optional<ReleaseList> read_stored_release_list(const fs::path& root, const fs::path& folder,
                                                    const ReleaseKey& key) {
    const fs::path list_file = folder / RELEASE_LIST_FILE;
    if (!ensure_inside_root(root, list_file)) return std::nullopt;
    auto bytes = read_file_up_to(list_file, RELEASE_LIST_MAX_SIZE);
    if (!bytes) return std::nullopt;
    auto list = parse_signed_release_list(*bytes, key);
    if (!list) return std::nullopt;
    return std::move(*list);
}

bool is_tmp_file_name(std::string_view name) {
    // The last marker is used, and everything after it must be exactly 24 lowercase hex digits.
    std::size_t at = name.rfind(TMP_MARKER);
    return at != std::string_view::npos &&
           is_lower_hex(name.substr(at + TMP_MARKER.size()), TMP_SUFFIX_HEX_LENGTH);
}

void cleanup_tmp_files(const fs::path& folder, int depth) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        // Entries flagged by is_reparse_point are neither entered nor deleted.
        if (is_reparse_point(path)) continue;
        std::error_code entry_ec;
        fs::file_status status = it->symlink_status(entry_ec);
        if (entry_ec) continue;
        const std::string name = entry_name(*it);
        if (status.type() == fs::file_type::directory) {
            // At depth 0 only "Data" and "Assets" are entered; deeper down, every folder is. In
            // folder/Data/a/b/c/d, the files of c are cleaned and d is not entered.
            bool enter = depth > 0 || name == "Data" || name == "Assets";
            if (depth < CLEANUP_MAX_DEPTH && enter) cleanup_tmp_files(path, depth + 1);
        } else if (is_tmp_file_name(name)) {
            (void)remove_file(path);
        }
    }
}

void prune_release_folders(const fs::path& root, std::string_view keep) {
    std::error_code ec;
    std::vector<fs::path> candidates;
    // Candidates are gathered first; other names and `keep` are never touched.
    for (fs::directory_iterator it(root / VERSIONS_FOLDER, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = entry_name(*it);
        if (is_lower_hex(name, RELEASE_ID_LENGTH) && name != keep) candidates.push_back(it->path());
    }
    for (const fs::path& folder : candidates) {
        if (!ensure_inside_root(root, folder)) continue;
        // A game started from this release may still run from it (Linux lets a running executable be deleted,
        // so ask whether any process works inside the folder instead of relying on the delete failing).
        if (folder_is_busy(folder)) continue;
        const fs::path exe = folder / "Main.exe";
        std::error_code exe_ec;
        bool has_exe = fs::exists(fs::symlink_status(exe, exe_ec));
        // A Main.exe that exists but cannot be removed keeps the whole folder.
        if (has_exe && !remove_file(exe)) continue;
        remove_tree_in_place(folder);
    }
}

std::expected<FileLock, std::string> acquire_update_lock(const fs::path& root) {
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) return std::unexpected(os_error_text(ec.value()));
    auto lock = try_lock_exclusive(root / UPDATE_LOCK_FILE);
    // Any failure to take the lock is reported as another update in progress.
    if (!lock) return std::unexpected(UPDATE_RUNNING);
    return std::move(*lock);
}

std::expected<void, std::string> replace_file_atomically(const fs::path& root, const fs::path& file,
                                                         std::string_view bytes) {
    // The new content is written beside the target as "<name>.next".
    fs::path next = file;
    next += NEXT_SUFFIX;
    if (auto inside = ensure_way_inside_root(root, file); !inside) return inside;
    if (auto inside = ensure_way_inside_root(root, next); !inside) return inside;
    if (auto cleared = clear_place_of_file(file); !cleared) return cleared;  // a rename cannot replace a folder
    return replace_whole_file_via(next, file, bytes);
}

std::expected<void, std::string> write_release_list(const fs::path& root, const fs::path& folder,
                                                    std::string_view list_bytes) {
    return replace_file_atomically(root, folder / RELEASE_LIST_FILE, list_bytes);
}

std::expected<void, std::string> write_active_release(const fs::path& root, std::string_view release_id) {
    return replace_file_atomically(root, root / ACTIVE_RELEASE_FILE, release_id);
}

}  // namespace qo
