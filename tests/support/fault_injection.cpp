/*
 * Defines rename, link, unlink, remove, copy_file_range and the flush calls in the test
 * executable; each counts or records the call and then forwards it to the C library's definition,
 * found with dlsym. run_until_killed starts the executable again on the current test only, passing
 * the kill point and the values through environment variables. In that child, armed_child_values
 * reads them into `armed`; from then on each matching change raises `counted`, and the one that
 * reaches nth kills the process with SIGKILL before the call is forwarded. Tracing is separate:
 * start_fs_trace and stop_fs_trace switch a flag and hand over the events gathered under a mutex.
 */
#include "support/fault_injection.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qo::test {
namespace {

constexpr const char* NTH_VARIABLE = "QO_FAULT_NTH";
constexpr const char* CHANGES_VARIABLE = "QO_FAULT_CHANGES";
constexpr const char* UNDER_VARIABLE = "QO_FAULT_UNDER";
constexpr const char* VALUES_VARIABLE = "QO_FAULT_VALUES";  // "name=value" lines

// Set once by armed_child_values() in the child, before its operation starts any thread.
struct Armed {
    bool active = false;
    unsigned changes = 0;
    std::string under;
    int nth = 0;
};
Armed armed;
// Atomic so changes from several threads each get their own number.
std::atomic<int> counted{0};
std::atomic<int> temporary_removals{0};  // names holding ".tmp-"

// Read without the mutex so that calls made while tracing is off skip the lock.
std::atomic<bool> tracing{false};
std::mutex trace_mutex;
std::vector<FsEvent> trace;

void record(FsStep step, std::string path, const char* from = nullptr) {
    if (!tracing.load()) return;
    std::lock_guard lock(trace_mutex);
    trace.push_back({step, std::move(path), from ? from : ""});
}

// Counts in every process, armed or not.
void note_removal(const char* path) {
    if (path != nullptr && std::string_view(path).find(".tmp-") != std::string_view::npos)
        temporary_removals.fetch_add(1);
}

// Resolves symlinks and "..", as for armed.under, so both sides compare alike. On error the result
// is an empty string, which lies only under an empty armed.under.
std::string canonical_text(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::weakly_canonical(path, ec).string();
}

// With under "/a/b": "/a/b" and "/a/b/c" count, "/a/bc" does not.
bool lies_under(std::string_view path) {
    if (armed.under.empty()) return true;
    return path.starts_with(armed.under) && (path.size() == armed.under.size() || path[armed.under.size()] == '/');
}

// readlink does not end the text with a null character, so only its n bytes are taken; failure
// gives an empty string.
std::string descriptor_path(int fd) {
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void count_change(FsChange change, const char* path) {
    if (!armed.active || !(armed.changes & change) || !lies_under(canonical_text(path))) return;
    // The count is 1-based: with nth 2 the first change makes 1 and passes, the second makes 2 and
    // kills. An nth of 1 or less kills at the first change.
    if (counted.fetch_add(1) + 1 >= armed.nth) ::kill(::getpid(), SIGKILL);
}

void count_copy(int out) {
    if (!armed.active || !(armed.changes & FS_COPY) || !lies_under(descriptor_path(out))) return;
    if (counted.fetch_add(1) + 1 >= armed.nth) ::kill(::getpid(), SIGKILL);
}

template <typename F>
F next_definition(const char* name) {
    // RTLD_NEXT finds the next definition in search order after this executable, so the call
    // reaches the C library's function instead of this file's own.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// decode splits at the first '=' and at each newline, so names must not hold '=' and neither names
// nor values may hold a newline.
std::string encode(const ChildValues& values) {
    std::string text;
    for (const auto& [name, value] : values) text += name + "=" + value + "\n";
    return text;
}

// Lines without '=' are skipped; a repeated name keeps its last value.
ChildValues decode(std::string_view text) {
    ChildValues values;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const auto equals = line.find('=');
        if (equals != std::string_view::npos)
            values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return values;
}

}  // namespace

void start_fs_trace() {
    std::lock_guard lock(trace_mutex);
    trace.clear();
    tracing.store(true);
}

std::vector<FsEvent> stop_fs_trace() {
    tracing.store(false);
    std::lock_guard lock(trace_mutex);
    return std::exchange(trace, {});
}

int temporary_file_removals() { return temporary_removals.load(); }

// The gtest filter runs only this test in the child, and TMPDIR points the child's temporary
// folders into `scratch`. A kill shows as -SIGKILL; 0 comes from end_armed_child or a child that
// simply passed. Any other end, or none within four minutes, is reported with the child's output.
ChildEnd run_until_killed(const KillPoint& point, const ChildValues& values) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    TempDir scratch;  // the child's own temporary folders, removed with whatever the kill left in them
    ChildOptions options;
    options.arguments = {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    options.set_env = {{NTH_VARIABLE, std::to_string(point.nth)},
                       {CHANGES_VARIABLE, std::to_string(point.changes)},
                       {UNDER_VARIABLE, point.under.string()},
                       {VALUES_VARIABLE, encode(values)},
                       {"TMPDIR", scratch.path().string()}};
    options.output_file = scratch / "output.txt";
    // /proc/self/exe names this very executable.
    ChildProcess child(std::filesystem::read_symlink("/proc/self/exe"), options);
    if (!child.started()) return ChildEnd::failed;
    const auto code = child.wait_for_exit(std::chrono::minutes(4));
    if (code == -SIGKILL) return ChildEnd::killed;
    if (code == 0) return ChildEnd::finished;
    ADD_FAILURE() << "armed child ended with " << (code ? std::to_string(*code) : "no exit in time") << ":\n"
                  << read_file(scratch / "output.txt");
    return ChildEnd::failed;
}

std::optional<ChildValues> armed_child_values() {
    const char* nth = std::getenv(NTH_VARIABLE);
    // Only an armed child has the count variable; its presence alone decides.
    if (!nth) return std::nullopt;
    const char* under = std::getenv(UNDER_VARIABLE);
    const char* values = std::getenv(VALUES_VARIABLE);
    armed.changes = static_cast<unsigned>(std::strtoul(std::getenv(CHANGES_VARIABLE), nullptr, 10));
    armed.under = under && *under ? canonical_text(under) : std::string();
    armed.nth = std::atoi(nth);
    // Set last, after every other field is filled in.
    armed.active = true;
    return decode(values ? values : "");
}

void end_armed_child() {
    // _exit skips destructors, atexit handlers and stdio flushing, so buffered output is flushed
    // first to reach the output file.
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace qo::test

extern "C" {

// The new name is counted and recorded; `next` is looked up once, on the first call.
int rename(const char* from, const char* to) noexcept {
    qo::test::count_change(qo::test::FS_RENAME, to);
    qo::test::record(qo::test::FsStep::rename, to, from);
    static auto next = qo::test::next_definition<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

int link(const char* existing, const char* name) noexcept {
    qo::test::count_change(qo::test::FS_LINK, name);
    qo::test::record(qo::test::FsStep::link, name, existing);
    static auto next = qo::test::next_definition<int (*)(const char*, const char*)>("link");
    return next(existing, name);
}

// Counted and noted but not traced.
int unlink(const char* name) noexcept {
    qo::test::note_removal(name);
    qo::test::count_change(qo::test::FS_REMOVE, name);
    static auto next = qo::test::next_definition<int (*)(const char*)>("unlink");
    return next(name);
}

int remove(const char* name) noexcept {
    qo::test::note_removal(name);
    qo::test::count_change(qo::test::FS_REMOVE, name);
    static auto next = qo::test::next_definition<int (*)(const char*)>("remove");
    return next(name);
}

ssize_t copy_file_range(int in, off64_t* in_offset, int out, off64_t* out_offset, size_t length,
                        unsigned int flags) {
    // Counted by the path of the file written, read from its descriptor.
    qo::test::count_copy(out);
    static auto next =
        qo::test::next_definition<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
    return next(in, in_offset, out, out_offset, length, flags);
}

int fsync(int fd) {
    // Checks the flag first so the readlink in descriptor_path is skipped when no trace runs;
    // flushes are never counted.
    if (qo::test::tracing.load()) qo::test::record(qo::test::FsStep::fsync, qo::test::descriptor_path(fd));
    static auto next = qo::test::next_definition<int (*)(int)>("fsync");
    return next(fd);
}

int fdatasync(int fd) {
    if (qo::test::tracing.load()) qo::test::record(qo::test::FsStep::fsync, qo::test::descriptor_path(fd));
    static auto next = qo::test::next_definition<int (*)(int)>("fdatasync");
    return next(fd);
}

int syncfs(int fd) noexcept {
    if (qo::test::tracing.load()) qo::test::record(qo::test::FsStep::syncfs, qo::test::descriptor_path(fd));
    static auto next = qo::test::next_definition<int (*)(int)>("syncfs");
    return next(fd);
}

}  // extern "C"
