#pragma once
// Where the window's pictures are read from: each has a built-in file and may be replaced by a file beside the
// launcher. Only the layers made from a picture are kept; its file is read and decoded whenever they are made (at
// the start and on a scale change), so an override's bytes, up to 32 MiB, are held only while it is decoded.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/pixmap.h"

namespace qo {

// Override files longer than this are not read.
inline constexpr size_t MEDIA_FILE_MAX_BYTES = size_t{32} << 20;

// A picture's two files: the built-in one, which lies in the program's own image for the process's life (pointed
// at, never copied), and the override file that takes its place when it reads and decodes.
struct PictureSource {
  std::span<const uint8_t> built_in;
  std::filesystem::path override_file;
};

// Decodes a picture's file; none when it does not decode or holds more than `max_pixels` pixels.
using PictureDecoder = std::optional<Pixmap> (*)(std::span<const uint8_t> file, uint64_t max_pixels);

// <launcher folder>/Data/LauncherWeb/media
std::filesystem::path media_override_dir(const std::filesystem::path& launcher_folder);

// The picture `name` ("images/<name>" among the embedded assets) and its override in media_override_dir.
PictureSource picture_source(const std::filesystem::path& launcher_folder, std::string_view name);

// The file's bytes when it is a regular file (a link to one counts) of at most MEDIA_FILE_MAX_BYTES that can be
// read and is not empty; none otherwise.
std::optional<std::string> read_override_file(const std::filesystem::path& file);

// The override file's bytes (see read_override_file) in media_override_dir, else a copy of the embedded bytes.
std::vector<uint8_t> read_media_file(const std::filesystem::path& launcher_folder, std::string_view name,
                                     std::span<const uint8_t> embedded);

// The picture from its override file, read now and let go once decoded, when that reads and decodes; else from
// its built-in file; none when neither decodes.
std::optional<Pixmap> decode_picture(const PictureSource& source, PictureDecoder decode, uint64_t max_pixels);

}  // namespace qo
