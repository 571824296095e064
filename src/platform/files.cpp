/*
 * POSIX file helpers for the launcher: size-capped reads of regular files, and writes that reach
 * the final name only through a temporary name that is written, fsynced, renamed and then has its
 * folder synced. Also a recursive listing that stays on one device, link and mount-point checks
 * for paths under a folder, clean-up of leftover temporaries, and a /proc scan telling whether any
 * process works inside a folder. Errors come back as std::expected holding the operating system's
 * message text.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "platform/error_text.h"
#include "platform/open_by_name.h"
#include "platform/random.h"

namespace qo {
namespace fs = std::filesystem;

namespace {

// It reads errno, so it must be called right after the failing call, before anything else can
// change errno.
std::unexpected<std::string> last_error() { return std::unexpected(last_os_error_text()); }

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives up ownership and returns the descriptor, for when another object, such as the FILE
    // from fdopen, takes it over.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Depth-first listing. Entries whose d_type is known and not a directory are taken without a stat.
// Directories and unknown types are lstat'd, so a link to a folder is listed as an entry and not
// followed. A folder on another device is also listed as an entry and not descended. An unreadable
// folder adds nothing.
void list_folder(const fs::path& folder, dev_t folder_device, std::vector<fs::path>& out) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        fs::path child = folder / name;
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) {
            out.push_back(std::move(child));
            continue;
        }
        struct stat st {};
        if (::lstat(child.c_str(), &st) != 0) continue;  // vanished while listing
        if (S_ISDIR(st.st_mode) && st.st_dev == folder_device) {
            // Descend where the folder is met so its files keep their place in the listing order.
            list_folder(child, st.st_dev, out);
        } else {
            out.push_back(std::move(child));
        }
    }
    ::closedir(dir);
}

// The path as an absolute, normalised text, with symbolic links resolved where the path exists.
std::string resolved_text(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    // The fallback is used when weakly_canonical fails; it only normalises the text and resolves
    // no links.
    if (ec) resolved = fs::absolute(path, ec).lexically_normal();
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool lies_inside(std::string_view candidate, std::string_view folder) {
    if (folder == "/") return !candidate.empty() && candidate.front() == '/';
    // The '/' boundary test keeps "/g/ab" from counting as inside "/g/a". Under the root folder,
    // any absolute path lies inside.
    return candidate == folder ||
           (candidate.size() > folder.size() && candidate.starts_with(folder) && candidate[folder.size()] == '/');
}

std::optional<std::string> read_link(const fs::path& link) {
    std::string buffer(4096, '\0');
    ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    // A result that fills the whole 4096-byte buffer may be cut short, so it is rejected like a
    // failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    // Links in /proc to deleted files carry this suffix; stripping it lets a deleted executable
    // still match its folder.
    if (buffer.ends_with(deleted)) buffer.resize(buffer.size() - deleted.size());
    return buffer;
}

bool all_digits(const char* text) {
    // An empty name is not a process number; only all-digit /proc entries are processes.
    if (!*text) return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

constexpr std::string_view NOT_A_REGULAR_FILE = "o caminho não é um arquivo comum";

// Up to `limit` bytes of the stream from where it stands. Room for `expected` bytes is taken at once: a large file
// read into a growing buffer would hold one and a half times its size while the buffer moves.
std::expected<std::string, std::string> read_stream_up_to(std::FILE* stream, std::size_t limit,
                                                          std::size_t expected = 0) {
    std::string bytes;
    bytes.reserve(std::min(expected, limit));
    char buffer[65536];
    while (bytes.size() < limit) {
        const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
        const std::size_t n = std::fread(buffer, 1, want, stream);
        bytes.append(buffer, n);
        // A short read means end of file or an error; ferror tells them apart.
        if (n < want) {
            if (std::ferror(stream)) return last_error();
            break;
        }
    }
    return bytes;
}

std::expected<void, std::string> copy_bytes(int from, int to) {
    bool kernel_copy = true;
    for (;;) {
        ssize_t n;
        if (kernel_copy) {
            // With null offsets the call uses and advances both descriptors' positions. Each call
            // moves at most 1 GiB, and a return of 0 means the source is exhausted.
            n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernel_copy = false;  // file systems that cannot copy in the kernel: plain reads and writes
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return last_error();
            if (n == 0) return {};
            continue;
        }
        char buffer[65536];
        n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_error();
        if (n == 0) return {};
        // write may take fewer bytes than asked, so the rest of the chunk is written again until
        // it is all out.
        for (ssize_t written = 0; written < n;) {
            ssize_t w = ::write(to, buffer + written, static_cast<std::size_t>(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return last_error();
            written += w;
        }
    }
}

constexpr std::size_t TEMPORARY_HEX_DIGITS = 24;

bool is_lower_hex_text(std::string_view text) {
    // Empty text passes, so callers check the length first.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "<file>.tmp-" and 24 random lowercase hex digits: a new name beside the file, on its file system, that the
// release store's clean-up recognises as a leftover.
fs::path temporary_name_beside(const fs::path& file) {
    // 12 random bytes give the 24 hex digits of the name.
    std::array<std::uint8_t, TEMPORARY_HEX_DIGITS / 2> random{};
    if (!fill_random_bytes(random)) random.fill(0);
    fs::path temporary = file;
    temporary += ".tmp-";
    for (std::uint8_t byte : random) temporary += fmt::format("{:02x}", byte);
    return temporary;
}

// fsync, where a descriptor that cannot be flushed (EINVAL: a file system without the operation) has nothing
// to flush.
std::expected<void, std::string> sync_descriptor(int fd) {
    if (::fsync(fd) != 0 && errno != EINVAL) return last_error();
    return {};
}

// Flushes the folder holding `file`, after a rename or link put a name in it.
std::expected<void, std::string> sync_folder_of(const fs::path& file) { return sync_folder(file.parent_path()); }

}  // namespace

int open_by_name(const fs::path& file, int flags, unsigned mode) {
    // O_NOFOLLOW refuses a symbolic link as the last path component; O_CLOEXEC keeps the
    // descriptor out of started processes.
    return ::open(file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

std::expected<OutputFile, std::string> OutputFile::create(const fs::path& file) {
    // Truncates an existing file; 0644 is then narrowed by the umask.
    int fd = open_by_name(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return last_error();
    return OutputFile(fd);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    // A self-move must not close the descriptor it is about to keep.
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::expected<void, std::string> OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(descriptor_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_error();
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, std::string> OutputFile::close() {
    // The descriptor is cleared before close, so the destructor never closes it a second time,
    // even when close reports an error.
    if (::close(std::exchange(descriptor_, -1)) != 0) return last_error();
    return {};
}

void list_files_recursive(const fs::path& folder, std::vector<fs::path>& out) {
    struct stat st {};
    // stat follows a link for the top folder itself. A missing path or a non-folder leaves out
    // unchanged.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    list_folder(folder, st.st_dev, out);
}

bool is_reparse_point(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
    if (!S_ISDIR(st.st_mode)) return false;
    struct stat parent {};
    if (::stat((path / "..").c_str(), &parent) != 0) return false;
    // A folder whose parent lies on another device is a mount point.
    return parent.st_dev != st.st_dev;
}

void StreamCloser::operator()(std::FILE* stream) const {
    if (stream) std::fclose(stream);
}

std::expected<RegularFile, std::string> open_regular_file(const fs::path& file, std::uint64_t max_bytes,
                                                          FinalLink link) {
    // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer; regular files ignore it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (link == FinalLink::refuse ? O_NOFOLLOW : 0);
    int fd = ::open(file.c_str(), flags);
    if (fd < 0) return last_error();
    Fd owner(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return last_error();
    // A folder is reported with the EISDIR text; FIFOs, devices and sockets get
    // NOT_A_REGULAR_FILE.
    if (S_ISDIR(st.st_mode)) return std::unexpected(os_error_text(EISDIR));
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(NOT_A_REGULAR_FILE));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > max_bytes) return std::unexpected(os_error_text(EFBIG));
    // Non-blocking mode is only for the open; it is cleared so the reads through the stream wait
    // normally.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return last_error();
    std::FILE* stream = ::fdopen(fd, "rb");
    if (!stream) return last_error();
    // From here the FILE owns the descriptor. If fdopen failed, owner still closes it.
    owner.release();
    return RegularFile{FileStream(stream), size};
}

std::expected<std::string, std::string> read_whole_file(const fs::path& file, std::size_t max_bytes, FinalLink link) {
    auto opened = open_regular_file(file, max_bytes, link);
    if (!opened) return std::unexpected(opened.error());
    // One byte past the limit tells a file that grew beyond it since the open.
    auto bytes = read_stream_up_to(opened->stream.get(), max_bytes + 1, opened->size + 1);
    if (!bytes) return std::unexpected(bytes.error());
    // The file grew past the cap after the size check at open.
    if (bytes->size() > max_bytes) return std::unexpected(os_error_text(EFBIG));
    return bytes;
}

std::optional<std::string> read_file_head(const fs::path& file, std::size_t count, FinalLink link) {
    // The head has no size cap; a shorter file gives fewer bytes, and any failure gives nullopt.
    auto opened = open_regular_file(file, std::numeric_limits<std::uint64_t>::max(), link);
    if (!opened) return std::nullopt;
    auto bytes = read_stream_up_to(opened->stream.get(), count);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

bool leads_out_through_redirect(const fs::path& folder, const fs::path& path) {
    const auto normal = [](const fs::path& p) {
        fs::path out = p.lexically_normal();
        // "/g/" normalises to a path with an empty file name; parent_path drops the trailing '/',
        // while a bare root is kept.
        return out.has_filename() || !out.has_relative_path() ? out : out.parent_path();  // no trailing '/'
    };
    const fs::path base = normal(folder);
    fs::path current = normal(path);
    const fs::path relative = current.lexically_relative(base);
    // The path is not lexically under the folder. Example: folder "/g" and path "/g/a/../../x"
    // give "../x". A path equal to the folder gives "." and passes.
    if (relative.empty() || *relative.begin() == "..") return true;
    for (; current != base && current.has_relative_path(); current = current.parent_path()) {
        // Each component from the path up to the folder is checked, so a link or mount point
        // anywhere on the way counts.
        if (is_reparse_point(current)) return true;
    }
    // The walk reached the root without meeting the folder.
    return current != base;
}

// Writes in place with no temporary and no fsync, so a failure can leave a partial file.
std::expected<void, std::string> write_whole_file(const fs::path& file, std::string_view bytes) {
    auto out = OutputFile::create(file);
    if (!out) return std::unexpected(out.error());
    if (auto written = out->write(bytes); !written) return written;
    return out->close();
}

std::expected<void, std::string> write_file_replacing(const fs::path& file, std::string_view bytes,
                                                      unsigned new_file_mode) {
    mode_t mode = static_cast<mode_t>(new_file_mode);
    struct stat st {};
    // An existing file keeps its permission bits; only a new file gets new_file_mode.
    if (::stat(file.c_str(), &st) == 0) mode = st.st_mode & 07777;
    const fs::path temporary = temporary_name_beside(file);
    // O_EXCL refuses any existing entry at the temporary name instead of writing through it.
    int fd = open_by_name(temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) return last_error();
    std::expected<void, std::string> result;
    while (!bytes.empty() && result) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = last_error();
        else bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (result && ::fchmod(fd, mode) != 0) result = last_error();  // the umask may have narrowed it
    if (result && ::fsync(fd) != 0) result = last_error();
    // The descriptor is closed on every path; a close error is reported only when nothing failed
    // before it.
    if (::close(fd) != 0 && result) result = last_error();
    if (result && ::rename(temporary.c_str(), file.c_str()) != 0) result = last_error();
    if (!result) ::unlink(temporary.c_str());
    // Syncing the folder makes the rename itself survive a crash.
    if (result) result = sync_folder_of(file);
    return result;
}

std::optional<std::uint64_t> free_disk_space(const fs::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
    // Blocks available to unprivileged users times the fragment size: 1000 blocks of 4096 bytes
    // give 4,096,000.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::expected<void, std::string> hard_link(const fs::path& existing, const fs::path& link) {
    // link fails when the new name already exists, leaving it untouched.
    if (::link(existing.c_str(), link.c_str()) != 0) return last_error();
    return {};
}

std::expected<void, std::string> copy_file_replacing(const fs::path& source, const fs::path& target) {
    Fd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));  // a FIFO's open must not wait
    if (!from.valid()) return last_error();
    struct stat source_stat {};
    if (::fstat(from.get(), &source_stat) != 0) return last_error();
    if (S_ISDIR(source_stat.st_mode)) return std::unexpected(os_error_text(EISDIR));
    if (!S_ISREG(source_stat.st_mode)) return std::unexpected(std::string(NOT_A_REGULAR_FILE));
    struct stat target_stat {};
    if (::stat(target.c_str(), &target_stat) == 0 && target_stat.st_dev == source_stat.st_dev &&
        target_stat.st_ino == source_stat.st_ino) {
        // The same device and inode means the target is the source, possibly under another name or
        // through a hard link.
        return std::unexpected(os_error_text(EINVAL));  // a file is not copied onto itself
    }
    // The bytes go to a new name beside the target and are flushed before the rename puts them in place, so a
    // crash at any moment leaves the target as it was (or absent) or whole, never cut short.
    const mode_t mode = source_stat.st_mode & 07777;
    const fs::path temporary = temporary_name_beside(target);
    std::expected<void, std::string> copied;
    {
        Fd to(open_by_name(temporary, O_WRONLY | O_CREAT | O_EXCL, mode));
        if (!to.valid()) return last_error();
        copied = copy_bytes(from.get(), to.get());
        if (copied && ::fchmod(to.get(), mode) != 0) copied = last_error();
        if (copied) {
            // The copy takes on the source's access and modification times, so time-based
            // comparisons see the same file.
            const timespec times[2] = {source_stat.st_atim, source_stat.st_mtim};
            if (::futimens(to.get(), times) != 0) copied = last_error();
        }
        if (copied && ::fsync(to.get()) != 0) copied = last_error();
    }
    if (copied && ::rename(temporary.c_str(), target.c_str()) != 0) copied = last_error();
    if (!copied) ::unlink(temporary.c_str());  // no half-copied file is left behind
    if (copied) copied = sync_folder_of(target);
    return copied;
}

std::expected<void, std::string> keep_as_backup(const fs::path& file, const fs::path& backup) {
    // A hard link copies no bytes but shares the inode, so the backup stays as it is only while
    // the file is replaced by rename rather than written in place. When the link fails, for
    // example across devices or with an existing backup name, a full copy replaces the backup.
    if (hard_link(file, backup)) return {};
    return copy_file_replacing(file, backup);
}

std::expected<void, std::string> rename_replace(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
    return {};
}

std::expected<void, std::string> sync_file(const fs::path& file) {
    // O_NONBLOCK keeps a FIFO's open from waiting; O_NOFOLLOW refuses a link.
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) return last_error();
    return sync_descriptor(fd.get());
}

std::expected<void, std::string> sync_folder(const fs::path& folder) {
    // An empty folder is the parent of a bare file name, which is the current folder.
    Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return last_error();
    return sync_descriptor(fd.get());
}

std::expected<void, std::string> sync_file_system(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return last_error();
    // syncfs flushes every pending write of the whole file system holding the path, not just this
    // file.
    if (::syncfs(fd.get()) != 0) return last_error();
    return {};
}

std::expected<void, std::string> rename_replace_synced(const fs::path& from, const fs::path& to) {
    if (auto renamed = rename_replace(from, to); !renamed) return renamed;
    return sync_folder_of(to);
}

std::expected<void, std::string> replace_whole_file_via(const fs::path& next, const fs::path& file,
                                                        std::string_view bytes) {
    struct stat st {};
    // Any non-folder at the staging name is removed first; a folder there makes the write fail.
    if (::lstat(next.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(next.c_str());  // a leftover or a plant
    auto replaced = write_whole_file(next, bytes);
    if (replaced) replaced = sync_file(next);
    // The bytes are flushed before the rename, so the file is either the old version or the whole
    // new one.
    if (replaced) replaced = rename_replace_synced(next, file);
    if (!replaced) ::unlink(next.c_str());
    return replaced;
}

void remove_leftover_temporaries(const fs::path& file) {
    // The exact shape temporary_name_beside makes: this prefix and then 24 lowercase hex digits.
    const std::string prefix = file.filename().string() + ".tmp-";
    DIR* dir = ::opendir(file.parent_path().empty() ? "." : file.parent_path().c_str());
    if (!dir) return;
    std::vector<fs::path> leftovers;
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + TEMPORARY_HEX_DIGITS || !name.starts_with(prefix)) continue;
        if (!is_lower_hex_text(name.substr(prefix.size()))) continue;
        leftovers.push_back(file.parent_path() / name);
    }
    ::closedir(dir);
    // Names are collected first and removed only after the listing is closed. lstat ensures only
    // regular files are unlinked, never what a link points to.
    for (const fs::path& leftover : leftovers) {
        struct stat st {};
        if (::lstat(leftover.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(leftover.c_str());
    }
}

std::expected<void, std::string> remove_file(const fs::path& file) {
    if (::unlink(file.c_str()) != 0) return last_error();
    return {};
}

std::expected<void, std::string> clear_read_only(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return last_error();
    // An owner-writable file is left alone; otherwise only the owner write bit is added.
    if (st.st_mode & S_IWUSR) return {};
    if (::chmod(file.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return last_error();
    return {};
}

bool is_read_only(const fs::path& file) {
    struct stat st {};
    // A missing file counts as not read-only.
    return ::stat(file.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

std::optional<std::uint64_t> last_write_ticks_1601(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    constexpr std::int64_t seconds_1601_to_1970 = 11'644'473'600;
    const std::int64_t seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) + seconds_1601_to_1970;
    if (seconds < 0) return std::nullopt;
    // The constant shifts Unix seconds to the epoch in the name, and the result counts
    // 100-nanosecond ticks. Example: an mtime of 0 s and 0 ns gives 116,444,736,000,000,000.
    return static_cast<std::uint64_t>(seconds) * 10'000'000u + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100u;
}

bool folder_is_busy(const fs::path& folder) {
    const std::string inside = resolved_text(folder);
    // Without /proc no process can be checked, and the folder counts as free.
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool busy = false;
    while (!busy) {
        dirent* entry = ::readdir(proc);
        if (!entry) break;
        if (!all_digits(entry->d_name)) continue;
        const fs::path process = fs::path("/proc") / entry->d_name;
        for (const char* link : {"cwd", "exe"}) {
            // Links that cannot be read, such as those of other users' processes, are skipped. The
            // running process itself is checked too.
            auto target = read_link(process / link);
            if (target && lies_inside(*target, inside)) {
                busy = true;
                break;
            }
        }
    }
    ::closedir(proc);
    return busy;
}

}  // namespace qo
