/*
 * Starts a program with posix_spawn and keeps its pid and, once reaped, its exit code. The
 * constructor builds argument and environment strings, turns them into null-terminated pointer
 * arrays, sends stdin from /dev/null and stdout and stderr to one file, and may change folder.
 * request_stop, kill_now and the destructor send signals only while no exit code is stored.
 * wait_for_exit is the one place that reaps the child and sets exit_code_, so after that no signal
 * goes to a pid the system may reuse.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace qo::test {
namespace {

// Copies the test's environment minus every name in set_env or unset_env, then appends set_env, so
// each set name appears once: PATH=/x with set_env {PATH: /y} gives only PATH=/y. An entry with no
// '=' is taken whole as its name.
std::vector<std::string> child_environment(const ChildOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        const bool dropped = options.set_env.contains(name) ||
                             std::ranges::find(options.unset_env, name) != options.unset_env.end();
        if (!dropped) env.push_back(entry);
    }
    for (const auto& [name, value] : options.set_env) env.push_back(name + "=" + value);
    return env;
}

// The pointers aim into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged. The closing nullptr is the end marker posix_spawn expects.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const ChildOptions& options) {
    std::vector<std::string> argv_texts{program.string()};
    argv_texts.insert(argv_texts.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env_texts = child_environment(options);
    auto argv = pointers(argv_texts);
    auto envp = pointers(env_texts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = options.output_file.empty() ? "/dev/null" : options.output_file.string();
    // stdout is opened first and then duplicated onto stderr, so both share one open file and one
    // offset and their writes follow each other instead of overwriting.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!options.working_folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
    }
    pid_t pid = -1;
    // On failure pid_ stays -1, so started() is false and every other method does nothing.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    // A stored exit code means the child was already reaped.
    if (pid_ <= 0 || exit_code_) return;
    // Ask first, so that servers clean up after themselves; insist when they do not end.
    ::kill(pid_, SIGTERM);
    // wait_for_exit reaps the child when it ends in time; otherwise SIGKILL follows and a blocking
    // waitpid reaps it.
    if (wait_for_exit(std::chrono::seconds(3))) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

void ChildProcess::request_stop() {
    if (pid_ > 0 && !exit_code_) ::kill(pid_, SIGTERM);
}

void ChildProcess::kill_now() {
    if (pid_ > 0 && !exit_code_) ::kill(pid_, SIGKILL);
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    // Once set, the stored code is returned again without waiting.
    if (exit_code_ || pid_ <= 0) return exit_code_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // exit(3) gives 3; death by SIGKILL (9) gives -9.
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return exit_code_;
        }
        // waitpid returns 0 while the child runs and a negative value on error; both end in
        // nothing once the deadline passes, an error at once.
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace qo::test
