#include "platform/message_box.h"

#include <SDL2/SDL.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/instance_window.h"
#include "platform/message_box_text.h"

// X11 defines macros (None, Bool, Status) that must come after everything else.
#include <X11/Xlib.h>

extern char** environ;

namespace qo {
namespace {

constexpr char kErrorWord[] = "erro";
constexpr char kInformationWord[] = "info";
constexpr char kUsage[] =
    "Uso: QoTarmish --caixa-de-mensagem <id da janela X, ou 0> erro|info <título> <texto> [<id do processo pai>]";

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

Uint32 sdl_box_flags(MessageBoxKind kind) {
    return kind == MessageBoxKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
}

std::optional<std::uint64_t> parse_decimal(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// SDL shows its X11 box from a fork of the calling thread, which it waits for. A fork that the showing thread
// makes while a box is being shown asks the kernel to end it when that thread ends: however the process that
// shows the box ends, the box goes with it, instead of staying on screen untracked (and under the next one).
std::atomic<bool> box_showing{false};
std::atomic<pid_t> box_process{0};
std::atomic<pthread_t> box_thread{};

void end_fork_with_the_box_thread() {
    if (!box_showing.load() || !pthread_equal(pthread_self(), box_thread.load())) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != box_process.load()) _exit(0);  // the process that shows the box is already gone
}

// SDL's box with the bounded caption and text; false when SDL could not show it.
bool show_sdl_box(MessageBoxKind kind, std::string_view caption, std::string_view text, SDL_Window* parent) {
    static const bool forks_follow = ::pthread_atfork(nullptr, nullptr, end_fork_with_the_box_thread) == 0;
    (void)forks_follow;
    const std::string title = shown_caption(caption);
    const std::string message = shown_text(text);
    box_process.store(::getpid());
    box_thread.store(::pthread_self());
    box_showing.store(true);
    const bool shown = SDL_ShowSimpleMessageBox(sdl_box_flags(kind), title.c_str(), message.c_str(), parent) == 0;
    box_showing.store(false);
    return shown;
}

// The box stands in front of a window of another process; a window can go at any moment, and SDL's X calls on
// it then fail. Such an error must neither end the box's process nor its fork (which inherits this handler).
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The window with that X id as SDL sees it from this process, so that the box can name it as its parent; nothing
// without one, or when the id names no window (SDL would end the process on the error). The launcher's window is
// only looked at: SDL neither changes nor destroys a window it did not make.
SDL_Window* foreign_parent(std::uint64_t window_id) {
    if (window_id == 0 || !window_exists(InstanceWindow{window_id})) return nullptr;
    // A termination signal must end this process (and the box SDL forks) at once, not become a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(window_id)));
}

struct BoxRequest {
    std::uint64_t window_id = 0;
    MessageBoxKind kind = MessageBoxKind::Error;
    std::string caption;
    std::string text;
    std::optional<pid_t> parent_process;
};

std::optional<BoxRequest> parse_box_request(const std::vector<std::string>& arguments) {
    if (arguments.size() != 5 && arguments.size() != 6) return std::nullopt;
    const auto window_id = parse_decimal(arguments[1]);
    if (!window_id || (arguments[2] != kErrorWord && arguments[2] != kInformationWord)) return std::nullopt;
    BoxRequest request{*window_id, arguments[2] == kErrorWord ? MessageBoxKind::Error : MessageBoxKind::Information,
                       arguments[3], arguments[4], std::nullopt};
    if (arguments.size() == 6) {
        const auto parent = parse_decimal(arguments[5]);
        if (!parent || *parent == 0 || *parent > INT_MAX) return std::nullopt;
        request.parent_process = static_cast<pid_t>(*parent);
    }
    return request;
}

// From now on this process is killed when its parent ends; false when the parent is not `parent` (any more).
bool end_with_parent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    return ::getppid() == parent;
}

}  // namespace

bool message_box_display_available() {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        const std::string_view name(driver);
        if (name == "offscreen" || name == "dummy") return false;
    }
    return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
}

void print_message(std::string_view caption, std::string_view text) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

void show_message_box(std::string_view caption, std::string_view text, MessageBoxKind kind) {
    if (message_box_display_available() && show_sdl_box(kind, caption, text, nullptr)) return;
    print_message(caption, text);
}

int message_box_mode(const std::vector<std::string>& arguments) {
    const auto request = parse_box_request(arguments);
    if (!request) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    if (request->parent_process && !end_with_parent(*request->parent_process)) {
        print_message(request->caption, request->text);  // the process the box belonged to has gone
        return 0;
    }
    XSetErrorHandler(ignore_x_error);
    SDL_Window* parent = foreign_parent(request->window_id);
    if (!show_sdl_box(request->kind, request->caption, request->text, parent)) {
        print_message(request->caption, request->text);
    }
    // The process ends now; its display connection goes with it (SDL is not shut down, which would try to
    // hide the foreign window).
    return 0;
}

std::optional<MessageBoxProcess> MessageBoxProcess::start(std::string_view caption, std::string_view text,
                                                          MessageBoxKind kind, std::uint64_t parent_window) {
    // Bounded here already: an argument of the text's own size could exceed what one argument may hold.
    std::vector<std::string> arguments{"QoTarmish",
                                       std::string(MESSAGE_BOX_MODE_WORD),
                                       std::to_string(parent_window),
                                       kind == MessageBoxKind::Error ? kErrorWord : kInformationWord,
                                       shown_caption(caption),
                                       shown_text(text),
                                       std::to_string(::getpid())};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return std::nullopt;
    // A group of its own: ending the box ends the process SDL forks for it too.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Only standard input, output and error go to the box (no lock or socket of the launcher's).
    posix_spawn_file_actions_t files;
    if (posix_spawn_file_actions_init(&files) != 0) {
        posix_spawnattr_destroy(&attributes);
        return std::nullopt;
    }
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    pid_t pid = -1;
    // The running executable itself, even when an update has since put another file at its path.
    const int failed = posix_spawn(&pid, "/proc/self/exe", &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return std::nullopt;
    return MessageBoxProcess(pid);
}

MessageBoxProcess::MessageBoxProcess(MessageBoxProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

MessageBoxProcess& MessageBoxProcess::operator=(MessageBoxProcess&& other) noexcept {
    if (this != &other) {
        end();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

MessageBoxProcess::~MessageBoxProcess() { end(); }

bool MessageBoxProcess::up() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = ::waitpid(pid_, &status, WNOHANG);
    } while (reaped == -1 && errno == EINTR);
    if (reaped == 0) return true;
    pid_ = -1;  // ended (or reaped elsewhere)
    return false;
}

void MessageBoxProcess::end() {
    if (pid_ <= 0) return;
    // The box holds nothing to save: its group goes at once.
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace qo
