/*
 * Keeps the interactive launcher to one process through a named mutex, and brings the running
 * launcher's window forward when another process holds it. claim_single_instance returns Owner
 * when it creates the mutex. It also returns Owner when, during a self-update restart, it acquires
 * the mutex from the ending process. The owned mutex then moves into the process-wide slot.
 * activate_running_instance searches for the window by class first and, failing that, by the
 * configured server name or the product title.
 */
#include "main/single_instance.h"

#include <optional>
#include <system_error>
#include <utility>

#include "config/launcher_config_file.h"
#include "platform/instance_window.h"
#include "platform/named_mutex.h"

namespace qo {
namespace {

// The launcher window's class and the title it carries when launcher.json names no server.
constexpr std::string_view kLauncherWindowClass = "QoTarmishLauncherMain";
// This title is searched for when the configuration carries no server name.
constexpr std::string_view kProductTitle = "QoFenro";

bool file_exists(const std::filesystem::path& path) {
    std::error_code error;
    // The error code makes an unreadable path count as absent instead of throwing.
    return std::filesystem::exists(path, error);
}

}  // namespace

std::expected<InstanceRole, std::string> claim_single_instance(const std::filesystem::path& old_executable,
                                                               std::chrono::milliseconds restart_wait) {
    NamedMutexCreated created = create_named_mutex(SINGLE_INSTANCE_MUTEX);
    if (!created.mutex) {
        return std::unexpected(
            "O launcher não foi aberto: não há como garantir que só uma cópia dele esteja em execução.\n" +
            created.error);
    }
    NamedMutex mutex = std::move(*created.mutex);

    if (created.already_exists) {
        if (!file_exists(old_executable)) return InstanceRole::SecondInstance;  // the handle closes unowned
        // A wait that times out or fails, for example because the old process still holds the
        // mutex after the default 20 s, makes this a second instance.
        if (mutex.wait(restart_wait) != MutexWait::Acquired) return InstanceRole::SecondInstance;
    }
    store_single_instance_mutex(std::move(mutex));
    return InstanceRole::Owner;
}

void activate_running_instance(const std::filesystem::path& game_dir, const Endpoints& endpoints) {
    std::optional<InstanceWindow> window = find_window_by_class(kLauncherWindowClass);
    if (!window) {
        // Loading the configuration writes the default launcher.json when none exists.
        const LauncherConfig config = load_launcher_config(game_dir, endpoints);
        // An absent server name falls back to the product title.
        window = find_window_by_title(config.server_name ? std::string_view(*config.server_name) : kProductTitle);
    }
    if (window) restore_and_activate(*window);
}

}  // namespace qo
