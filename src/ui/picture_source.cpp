/*
 * Picks a picture's bytes, preferring a non-empty, size-capped file in the launcher's
 * Data/LauncherWeb/media folder over the embedded asset "images/<name>". read_media_file returns a
 * copy of whichever bytes win, while decode_picture also falls back to the built-in file when the
 * override reads but does not decode.
 */
#include "ui/picture_source.h"

#include "platform/files.h"
#include "util/embedded_assets.h"

namespace qo {
namespace {

std::span<const uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::filesystem::path media_override_dir(const std::filesystem::path& launcher_folder) {
  return launcher_folder / "Data" / "LauncherWeb" / "media";
}

PictureSource picture_source(const std::filesystem::path& launcher_folder, std::string_view name) {
  return PictureSource{embedded_asset(std::string("images/") + std::string(name)),
                       media_override_dir(launcher_folder) / name};
}

std::optional<std::string> read_override_file(const std::filesystem::path& file) {
  auto bytes = read_whole_file(file, MEDIA_FILE_MAX_BYTES);
  // An unreadable or empty file counts as no override, so callers fall back to the embedded bytes.
  if (!bytes || bytes->empty()) return std::nullopt;
  return std::move(*bytes);
}

std::vector<uint8_t> read_media_file(const std::filesystem::path& launcher_folder, std::string_view name,
                                     std::span<const uint8_t> embedded) {
  const auto bytes = read_override_file(media_override_dir(launcher_folder) / name);
  // The span points into `bytes`, which lives until the copy below is made.
  const std::span<const uint8_t> taken = bytes ? as_bytes(*bytes) : embedded;
  return std::vector<uint8_t>(taken.begin(), taken.end());
}

std::optional<Pixmap> decode_picture(const PictureSource& source, PictureDecoder decode, uint64_t max_pixels) {
  // An empty path skips the filesystem.
  if (!source.override_file.empty()) {
    const auto bytes = read_override_file(source.override_file);
    if (bytes) {
      // A failed decode of the override falls through to the built-in file.
      if (auto picture = decode(as_bytes(*bytes), max_pixels)) return picture;
    }
  }
  return decode(source.built_in, max_pixels);
}

}  // namespace qo
