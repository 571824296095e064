#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/error_text.h"
#include "platform/user_folders.h"

namespace qo {
namespace {

constexpr std::chrono::milliseconds kWaitPollInterval{25};

// Keeps letters, digits, '.', '-' and '_'; anything else (the '\' of "Global\...") becomes '_'.
std::string flat_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        out.push_back(plain ? c : '_');
    }
    return out;
}

// Non-blocking attempt at the exclusive lock: 1 = taken, 0 = held elsewhere, -1 = failure.
int try_lock(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? 0 : -1;
    }
}

// A folder where no other user can create, replace or remove the lock file: the user's own, not a link, and
// writable by its owner alone.
bool folder_only_the_user_writes(const std::filesystem::path& folder) {
    struct stat st {};
    return folder.is_absolute() && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A lock file is trusted only when it is a regular file of the user's own: another user's file could be held
// locked by that user for as long as they like.
std::expected<void, std::string> check_users_own_file(int fd, const std::filesystem::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::unexpected("Não foi possível examinar o arquivo de bloqueio \"" + path.string() + "\": " +
                               last_os_error_text());
    }
    if (!S_ISREG(st.st_mode)) {
        return std::unexpected("O arquivo de bloqueio \"" + path.string() + "\" não é um arquivo comum.");
    }
    if (st.st_uid != ::geteuid()) {
        return std::unexpected("O arquivo de bloqueio \"" + path.string() + "\" pertence a outro usuário.");
    }
    return {};
}

std::atomic<NamedMutex*> g_single_instance{nullptr};

}  // namespace

std::expected<std::filesystem::path, std::string> named_mutex_lock_path(std::string_view name) {
    const std::string file_name = flat_name(name) + ".lock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && folder_only_the_user_writes(runtime)) return std::filesystem::path(runtime) / file_name;
    // Not /tmp: any user can create a name there first and hold its lock.
    const auto settings = user_settings_folder();
    if (!settings) {
        return std::unexpected(std::string(
            "Não há pasta do usuário para o arquivo de bloqueio do launcher (HOME não está definida)."));
    }
    std::error_code error;
    std::filesystem::create_directories(*settings, error);
    if (error) {
        return std::unexpected("Não foi possível criar a pasta \"" + settings->string() +
                               "\" do arquivo de bloqueio: " + os_error_text(error));
    }
    return *settings / file_name;
}

NamedMutexCreated create_named_mutex(std::string_view name) {
    const auto path = named_mutex_lock_path(name);
    if (!path) return NamedMutexCreated{std::nullopt, false, path.error()};
    // Reading is all flock needs, so the user's own read-only lock file still guards. A link planted at the name
    // fails the open instead of being followed, and a FIFO there does not make the open wait.
    const int fd = ::open(path->c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return NamedMutexCreated{std::nullopt, false,
                                 "Não foi possível abrir o arquivo de bloqueio \"" + path->string() + "\": " +
                                     last_os_error_text()};
    }
    if (auto trusted = check_users_own_file(fd, *path); !trusted) {
        ::close(fd);
        return NamedMutexCreated{std::nullopt, false, trusted.error()};
    }
    switch (try_lock(fd)) {
        case 1:
            return NamedMutexCreated{NamedMutex(fd, true), false, {}};
        case 0:
            return NamedMutexCreated{NamedMutex(fd, false), true, {}};
        default: {
            std::string error =
                "Não foi possível bloquear o arquivo \"" + path->string() + "\": " + last_os_error_text();
            ::close(fd);
            return NamedMutexCreated{std::nullopt, false, std::move(error)};
        }
    }
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owned_(std::exchange(other.owned_, false)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

NamedMutex::~NamedMutex() {
    if (fd_ >= 0) ::close(fd_);
}

MutexWait NamedMutex::wait(std::chrono::milliseconds timeout) {
    if (fd_ < 0) return MutexWait::Failed;
    if (owned_) return MutexWait::Acquired;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int result = try_lock(fd_);
        if (result < 0) return MutexWait::Failed;
        if (result > 0) {
            owned_ = true;
            return MutexWait::Acquired;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return MutexWait::TimedOut;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kWaitPollInterval, deadline - now));
    }
}

void NamedMutex::release() {
    if (!owned_ || fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    owned_ = false;
}

void store_single_instance_mutex(NamedMutex mutex) {
    auto* previous = g_single_instance.exchange(new NamedMutex(std::move(mutex)), std::memory_order_acq_rel);
    if (previous) {
        previous->release();
        delete previous;
    }
}

std::unique_ptr<NamedMutex> take_single_instance_mutex() {
    return std::unique_ptr<NamedMutex>(g_single_instance.exchange(nullptr, std::memory_order_acq_rel));
}

void release_single_instance_mutex() {
    if (auto mutex = take_single_instance_mutex()) mutex->release();
}

}  // namespace qo
