/*
 * Finds the user's home folder and the launcher's settings folder from the environment, falling
 * back to the account database for the home folder; nothing is created.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace qo {

std::optional<std::filesystem::path> home_folder() {
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}

std::optional<std::filesystem::path> user_settings_folder() {
    std::filesystem::path config;
    // An empty or relative XDG_CONFIG_HOME is ignored in favour of the home folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        config = xdg;
    } else {
        auto home = home_folder();
        if (!home) return std::nullopt;
        config = *home / ".config";
    }
    return config / "QoFenro";
}

}  // namespace qo
