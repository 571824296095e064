/*
 * Loads the launcher's JSON configuration from the game folder and saves it back, with defaults
 * built from the endpoints standing in for what is missing. load_launcher_config finds the file
 * through launcher_json_path. When no file is there, it writes the defaults out and returns them.
 * Otherwise it reads and deserializes the file and merges it over the defaults with
 * with_fallbacks. A read or parse failure returns the defaults and leaves the file on disk as it
 * is.
 */
#include "config/launcher_config_file.h"

#include <iterator>
#include <optional>
#include <system_error>

#include "config/default_launcher_config.h"
#include "platform/files.h"
#include "util/text.h"

namespace qo {
namespace {

// A missing value and one that is_blank accepts count alike, so a server name of only spaces in
// the file still gets the default.
bool absent_or_blank(const std::optional<std::string>& text) { return !text || is_blank(*text); }

// The file's values with the defaults standing in for what it lacks.
LauncherConfig with_fallbacks(LauncherConfig file, LauncherConfig defaults) {
    LauncherConfig out;
    out.server_name = absent_or_blank(file.server_name) ? std::move(defaults.server_name) : std::move(file.server_name);
    out.game_exe = absent_or_blank(file.game_exe) ? std::move(defaults.game_exe) : std::move(file.game_exe);
    // close_after_start takes no default: the file's value is used as it is.
    out.close_after_start = file.close_after_start;
    out.background_video =
        file.background_video ? std::move(file.background_video) : std::move(defaults.background_video);
    // Links and news never come from the defaults, so a file without them gets empty lists.
    out.links = file.links ? std::move(file.links) : std::vector<LauncherLink>{};
    out.news = file.news ? std::move(file.news) : std::vector<LauncherNews>{};
    // A file's update section is used only when it names a manifest URL. For example, an update
    // object with a blank manifest_url gets the whole default update section, not a mix of the
    // two.
    out.update = (!file.update || absent_or_blank(file.update->manifest_url)) ? std::move(defaults.update)
                                                                                : std::move(file.update);
    out.info = file.info ? std::move(file.info) : std::move(defaults.info);
    // abertura comes from the file alone, and an absent one stays absent.
    out.abertura = std::move(file.abertura);
    return out;
}

}  // namespace

std::filesystem::path launcher_json_path(const std::filesystem::path& game_dir) {
    return game_dir / "Data" / "Launcher" / "launcher.json";
}

LauncherConfig load_launcher_config(const std::filesystem::path& game_dir, const Endpoints& endpoints) {
    const std::filesystem::path path = launcher_json_path(game_dir);
    LauncherConfig defaults = default_launcher_config(endpoints);

    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // An error while checking the path counts as a missing file: the defaults are written out and
    // returned.
    if (ec || status.type() == std::filesystem::file_type::not_found) {
        save_launcher_config(defaults, path);
        return defaults;
    }
    // Reading stops at LAUNCHER_JSON_MAX_SIZE. A larger or unreadable file yields the defaults and
    // is not overwritten.
    const auto bytes = read_whole_file(path, LAUNCHER_JSON_MAX_SIZE);
    if (!bytes) return defaults;
    auto parsed = deserialize_launcher_config(*bytes);
    if (!parsed) return defaults;
    return with_fallbacks(std::move(*parsed), std::move(defaults));
}

void save_launcher_config(const LauncherConfig& config, const std::filesystem::path& path) {
    std::error_code ec;
    // A failure to create the folder is only held in ec. The later replace, whose result is
    // discarded too, is where such a save fails.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const std::string bytes = serialize_launcher_config(config);
    // Written whole beside the target, flushed and renamed over it, so that an interrupted save or a power cut
    // never leaves a torn document (which would silently turn every later start to the defaults).
    std::filesystem::path next = path;
    // The temporary name is the full target name with ".next" appended, for example
    // launcher.json.next.
    next += ".next";
    (void)replace_whole_file_via(next, path, bytes);
}

}  // namespace qo
