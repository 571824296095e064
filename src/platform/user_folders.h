#pragma once
// The folders that belong to the user running the launcher.
#include <filesystem>
#include <optional>

namespace qo {

// $HOME, else the home folder of the user's account; nothing when neither is known.
std::optional<std::filesystem::path> home_folder();

// The launcher's own settings folder: $XDG_CONFIG_HOME/QoFenro, or ~/.config/QoFenro when the variable is unset
// or not an absolute path; nothing when no home folder is known. It is not created here.
std::optional<std::filesystem::path> user_settings_folder();

}  // namespace qo
