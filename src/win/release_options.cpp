/*
 * Builds the dialog's resolution list from a release folder and keeps a resolution choice tied to
 * its label, so a choice made against one list lands on the matching entry of another.
 * chosen_resolution_label takes the label at save time, resolution_named turns a label back into
 * an index in a given list, and carry_saved_choice_into_release writes a choice saved during an
 * update job into the newly active release's stored options.
 */
#include "win/release_options.h"

#include <algorithm>
#include <utility>

#include "settings/game_options.h"
#include "settings/resolutions_xml.h"
#include "ui/settings_dialog.h"
#include "util/text.h"

namespace qo {
namespace {

// Index of the resolution row in the dialog's options and selected arrays.
constexpr std::size_t RESOLUTION_ROW = 1;

}  // namespace

std::vector<DialogOption> offered_resolutions(const std::filesystem::path& release_folder) {
    std::vector<DialogOption> options;
    for (GameResolution& resolution : load_game_resolutions(release_folder))
        options.push_back({std::to_string(resolution.index), std::move(resolution.label)});
    // When the release lists no resolutions, the built-in options are offered instead.
    if (options.empty()) return builtin_resolution_options();
    return options;
}

std::uint32_t resolution_named(std::span<const DialogOption> offered, std::string_view name, std::uint32_t index) {
    const std::string id = std::to_string(index);
    const auto same_entry = [&](const DialogOption& option) { return option.id == id && option.label == name; };
    // An entry matching both id and label keeps the index; otherwise the first label match with a
    // non-negative id wins, so a matching label at id "3" gives 3.
    if (std::ranges::any_of(offered, same_entry)) return index;
    for (const DialogOption& option : offered) {
        if (option.label != name) continue;
        // A negative index of the game's list is no value the store can hold.
        const std::optional<std::int32_t> found = parse_decimal_i32(option.id);
        if (found && *found >= 0) return static_cast<std::uint32_t>(*found);
    }
    // Without a usable match the caller's index stands unchanged.
    return index;
}

std::optional<std::string> chosen_resolution_label(const std::optional<SettingsDialogState>& dialog,
                                                   std::uint32_t resolution) {
    if (!dialog) return std::nullopt;
    const std::vector<DialogOption>& offered = dialog->options[RESOLUTION_ROW];
    const std::string id = std::to_string(resolution);
    const std::size_t selected = dialog->selected[RESOLUTION_ROW];
    // The selected row is tried first, so among duplicate ids the label the player saw is
    // returned.
    if (selected < offered.size() && offered[selected].id == id) return offered[selected].label;
    const auto found = std::ranges::find(offered, id, &DialogOption::id);
    if (found == offered.end()) return std::nullopt;
    return found->label;
}

void carry_saved_choice_into_release(LauncherApp& app) {
    if (!app.choice_saved_during_job) return;
    // Cleared as it is taken, so a choice is applied at most once.
    const ReleaseBoundChoice choice = *std::exchange(app.choice_saved_during_job, std::nullopt);
    const GameOptions stored = load_game_options(app.release.folder);
    GameOptions options = stored;
    options.fps_index = choice.fps_index;
    if (choice.resolution_label)
        options.resolution = resolution_named(offered_resolutions(app.release.folder), *choice.resolution_label,
                                              options.resolution);
    // Writes only when the fps or resolution actually changed; a failed save is ignored.
    if (options != stored) (void)save_game_options(options, app.release.folder);
}

}  // namespace qo
