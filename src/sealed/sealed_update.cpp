/*
 * Turns the signed release list into an active release folder. The list is fetched with retries
 * and a size cap, verified, and its raw bytes are kept so the same signed copy can be stored at
 * the end. The update lock is taken only after that, so an unreachable server never holds it. The
 * previous release's entries are indexed once by lower-cased path; both work selection and the
 * place phase use that index. Only entries the place phase cannot settle are downloaded. The steps
 * then run in a fixed order: checks, flush, recording, switching and pruning.
 */
#include "sealed/sealed_update.h"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "platform/error_text.h"
#include "platform/files.h"
#include "sealed/asset_index.h"
#include "sealed/release_list.h"
#include "sealed/release_store.h"
#include "sealed/update_agent.h"
#include "util/byte_format.h"
#include "util/http_agent.h"
#include "util/text.h"

namespace qo {
namespace fs = std::filesystem;

namespace {

constexpr const char* LIST_TOO_LARGE = "lista de atualização excede o tamanho permitido.";
// Reading one byte past the allowed size is enough to prove a list is too large without taking in
// the rest of the body.
constexpr std::uint64_t LIST_READ_LIMIT = RELEASE_LIST_MAX_SIZE + 1;

// Files a same-release update always looks at again, besides the user files.
constexpr std::array<std::string_view, 4> ALWAYS_CHECKED = {"Main.exe", "Main.exe.sig", "Assets/assets.idx",
                                                            "Assets/assets.idx.sig"};

// Both fractions get the same value; every call here passes 0 except the final report, which
// passes 1.0.
void report(const ProgressSink& sink, std::string text, double fraction = 0.0) {
    JobProgress progress;
    progress.text = std::move(text);
    progress.file_fraction = fraction;
    progress.total_fraction = fraction;
    sink(Progress{std::move(progress)});
}

// One fetch of the list: the body, or the attempt's error text.
std::expected<std::string, std::string> fetch_list_once(HttpAgent& agent, const std::string& url) {
    std::string body;
    bool too_large = false;
    auto on_head = [&](const HttpResponseHead& head) {
        if (head.content_length) {
            auto announced = parse_content_length(*head.content_length);
            // An announced length at or past the cap stops before any body byte arrives; a missing
            // or unparsable length falls through to the per-chunk check.
            if (announced && *announced >= LIST_READ_LIMIT) {
                too_large = true;
                return HttpFlow::stop;
            }
        }
        return HttpFlow::proceed;
    };
    auto on_chunk = [&](std::string_view chunk) {
        // The append is capped, so the body never grows past LIST_READ_LIMIT, and the subtraction
        // cannot wrap because a body that reaches the cap stops the transfer.
        body.append(chunk.substr(0, LIST_READ_LIMIT - body.size()));
        if (body.size() >= LIST_READ_LIMIT) {
            too_large = true;
            return HttpFlow::stop;
        }
        return HttpFlow::proceed;
    };
    auto outcome = agent.get(url, on_head, on_chunk);
    // This is tested first, so an oversized list reports its own text, whatever outcome the agent
    // gives for the stopped transfer.
    if (too_large) return std::unexpected(LIST_TOO_LARGE);
    if (!outcome) return std::unexpected(outcome.error());
    // A body that comes with an error status is discarded, and only the status text is kept.
    if (outcome->is_error_status()) return std::unexpected(http_status_error_text(outcome->status));
    return body;
}

std::expected<std::string, std::string> fetch_list(HttpAgent& agent, const std::string& url,
                                                   const SealedUpdateSettings& settings) {
    // LIST_FETCH_ATTEMPTS is at least 1, so the loop always overwrites this default.
    std::expected<std::string, std::string> result;
    for (int attempt = 1; attempt <= LIST_FETCH_ATTEMPTS; ++attempt) {
        // The pauses grow with the attempt: attempt 2 waits 1 s, attempt 3 waits 2 s and attempt 4
        // waits 3 s; after four failures the last attempt's error text is returned.
        if (attempt > 1) pause_with(settings.sleep, std::chrono::seconds(attempt - 1));
        result = fetch_list_once(agent, url);
        if (result) break;
    }
    return result;
}

PreviousIndex index_entries(const std::optional<ReleaseList>& list) {
    PreviousIndex index;
    if (!list) return index;
    // Paths that differ only in letter case share a key, so the later entry wins.
    for (const ReleaseEntry& entry : list->entries) index[release_path_key(entry.path)] = entry;
    return index;
}

bool is_always_checked(std::string_view path) {
    for (std::string_view name : ALWAYS_CHECKED)
        if (ascii_iequals(name, path)) return true;
    return is_user_file_path(path);
}

// Every entry of a new release; for the same release only what may have changed on disk or in the list. An
// unchanged file is not read again, but one that is no longer a plain file of its listed size (emptied by a power
// cut, or a link, folder or FIFO put in its place) is checked and repaired like a changed one.
std::vector<ReleaseEntry> select_work(const ReleaseList& list, bool same_release, const PreviousIndex& previous,
                                      const fs::path& target) {
    // For a new release every entry goes to the place phase, which can reuse identical files of
    // the active release.
    if (!same_release) return list.entries;
    std::vector<ReleaseEntry> work;
    for (const ReleaseEntry& entry : list.entries) {
        auto found = previous.find(release_path_key(entry.path));
        bool changed = found == previous.end() || found->second.size != entry.size ||
                       found->second.sha256 != entry.sha256;
        // The operands short-circuit, so the metadata-only shape check runs just for entries that
        // are unchanged and not always checked.
        if (changed || is_always_checked(entry.path) ||
            !file_has_entry_shape(release_path_to_pathbuf(target, entry.path), entry))
            work.push_back(entry);
    }
    return work;
}

bool metadata_readable(const fs::path& path) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    // The status follows links; an error or a missing path counts as unreadable.
    return !ec && fs::exists(status);
}

}  // namespace

std::expected<void, std::string> check_free_space(std::optional<std::uint64_t> free_bytes, std::uint64_t need) {
    // An unknown free space lets the download go ahead. For example, with need at 1 GB, the free
    // space must reach 1 GB plus DISK_SPACE_MARGIN.
    if (free_bytes && *free_bytes < need + DISK_SPACE_MARGIN)
        return std::unexpected(fmt::format("espaço insuficiente no disco: o jogo precisa de {} livres.",
                                           format_size_mb_gb(need + DISK_SPACE_MARGIN)));
    return {};
}

std::expected<ActiveRelease, JobError> update_sealed_client(const fs::path& root, const fs::path& active_folder,
                                                            const ProgressSink& sink, const std::atomic<bool>& cancel,
                                                            const SealedUpdateSettings& settings) {
    report(sink, "Buscando atualizações...");
    auto agent = HttpAgent::create(update_agent_options(settings.connect_timeout, settings.io_timeout,
                                                        settings.extra_ca_file, settings.speed_floor));
    // An agent that cannot be built ends the update before the disk is touched.
    if (!agent) return std::unexpected(agent.error());

    const std::string client_base = settings.update_base_url + "/client";
    auto list_bytes = fetch_list(*agent, client_base + "/current.kxm", settings);
    if (!list_bytes) return std::unexpected(list_bytes.error());
    auto list = parse_signed_release_list(*list_bytes, settings.key);
    if (!list) return std::unexpected(list.error());

    // The stored list is read only under the lock, so it cannot change while the work is chosen.
    auto lock = acquire_update_lock(root);
    if (!lock) return std::unexpected(lock.error());

    std::optional<ReleaseList> previous_list = read_stored_release_list(root, active_folder, settings.key);
    const bool same_release = previous_list && previous_list->release_id == list->release_id;
    // A same-release run repairs the active folder in place; a new release gets its own folder
    // under the root.
    const fs::path target = same_release ? active_folder : release_folder_path(root, list->release_id);
    if (auto inside = ensure_inside_root(root, target); !inside) return std::unexpected(inside.error());
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return std::unexpected(os_error_text(ec.value()));
    // Temporaries left behind by a killed run are cleared before the workers create their own
    // beside the targets.
    cleanup_tmp_files(target, 0);

    const PreviousIndex previous = index_entries(previous_list);
    // This flag only chooses the status texts: there is no stored list and no Main.exe in the
    // active folder.
    const bool first_install = !previous_list && !metadata_readable(active_folder / "Main.exe");
    const std::vector<ReleaseEntry> work = select_work(*list, same_release, previous, target);

    std::string phase_text = first_install ? "Preparando o download..." : "Verificando arquivos...";
    report(sink, phase_text);
    auto downloads = run_place_phase(PlacePhase{work, root, target, active_folder, previous, phase_text, sink, cancel});
    if (!downloads) return std::unexpected(downloads.error());

    std::uint64_t need = 0;
    // Only the downloads count. For example, entries of 10 and 30 bytes give a need of 40, which
    // is used for both the space check and the progress total.
    for (const ReleaseEntry& entry : *downloads) need += entry.size;
    if (!downloads->empty()) {
        if (auto space = check_free_space(free_disk_space(target), need); !space)
            return std::unexpected(space.error());
        report(sink, format_download_progress(first_install, 0, need));
        DownloadConnection connection{client_base, settings.extra_ca_file, settings.connect_timeout,
                                      settings.io_timeout, settings.speed_floor};
        auto downloaded = run_download_phase(DownloadPhase{*downloads, target, connection, list->release_id,
                                                           first_install, need, sink, cancel, settings.sleep});
        if (!downloaded) return std::unexpected(downloaded.error());
    }

    // These checks run even when nothing was downloaded, so a release assembled from reused files
    // is verified too.
    if (auto index = check_assets_index_release(target, list->release_id); !index)
        return std::unexpected(index.error());
    if (auto signature = verify_detached_signature(settings.key, target / "Main.exe"); !signature)
        return std::unexpected(signature.error());

    // The placed files reach the disk before the release is recorded and made active: after a power cut the
    // active release is never one whose files were still only in memory. One flush of the file system covers
    // every file and folder; a same-release check that changed nothing has nothing to flush.
    if (!same_release || !downloads->empty()) {
        if (auto synced = sync_file_system(target); !synced) return std::unexpected(synced.error());
    }
    // The raw signed bytes are stored, so a later run can verify the stored list with the same
    // key.
    if (auto recorded = write_release_list(root, target, *list_bytes); !recorded)
        return std::unexpected(recorded.error());
    // When the target is the root itself, there is no separate release folder to make active.
    if (normalize_path_for_compare(target) != normalize_path_for_compare(root)) {
        if (auto switched = write_active_release(root, list->release_id); !switched)
            return std::unexpected(switched.error());
    }
    // A same-release run prunes too: a kill during an earlier pruning must not leave an old release for good.
    prune_release_folders(root, list->release_id);

    // A success ends with a full bar and the ready text.
    report(sink, "Cliente pronto para jogar.", 1.0);
    return ActiveRelease{target};
}

}  // namespace qo
