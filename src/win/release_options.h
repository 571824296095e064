#pragma once
// The game's options whose meaning belongs to one release: the frame-rate limit lives in the release's own
// config.ini, and the stored resolution is an index into the release's resolution list (Data/Resolutions.xml,
// else the built-in list). The other options lie in the game's registry key, which every release shares.
//
// An update job builds the next release from a copy of the active one's files and switches to it at its end, so a
// choice saved while it runs reaches the old release only. The window keeps that choice until the job ends and
// writes it into the new active release when the job reports the switch, before anything shows the options.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "win/launcher_app.h"

namespace qo {

// The resolutions the settings dialog offers for a release: the game's list, else the built-in one.
std::vector<DialogOption> offered_resolutions(const std::filesystem::path& release_folder);

// The index of the entry of `offered` named `name`: `index` itself when its entry has that name (a list may name
// two entries alike), else the first entry so named; `index` unchanged when none is.
std::uint32_t resolution_named(std::span<const DialogOption> offered, std::string_view name, std::uint32_t index);

// The label of the resolution "Salvar" sent, as the open dialog offered it; none without a dialog or such an
// entry.
std::optional<std::string> chosen_resolution_label(const std::optional<SettingsDialogState>& dialog,
                                                   std::uint32_t resolution);

// A new release became active (app.release): the choice saved while the job ran is written into it, the
// resolution looked up by its name in the release's own list. A refused write is not shown: the choice stays in
// the registry, and the game reads the release's limit as it finds it.
void carry_saved_choice_into_release(LauncherApp& app);

}  // namespace qo
