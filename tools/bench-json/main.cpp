// Reads launcher.json documents of a given size whose bulk is one long token, and prints how long each read
// takes: a string (the yardstick), and digit runs that end where no JSON number can (a point or an exponent
// without digits), a valid integer far beyond a double, a fraction whose exponent has no digits, and a fraction
// of as many digits that a double holds.
// Each document is read from memory (the remote copy's path) and from a launcher.json in a temporary game folder
// (the local path, through load_launcher_config).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "config/launcher_config.h"
#include "config/launcher_config_file.h"
#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Shape {
    const char* name;
    std::string (*body)(std::size_t size);
};

std::string digits(std::size_t size) { return std::string(size, '9'); }

const Shape SHAPES[] = {
    {"string", [](std::size_t n) { return "\"" + std::string(n, 'a') + "\""; }},
    {"digits then '.'", [](std::size_t n) { return digits(n) + "."; }},
    {"digits then 'e'", [](std::size_t n) { return digits(n) + "e"; }},
    {"integer beyond a double", [](std::size_t n) { return digits(n); }},
    {"1.digits then 'e'", [](std::size_t n) { return "1." + digits(n) + "e"; }},
    {"0.digits, a valid double", [](std::size_t n) { return "0." + digits(n); }},
};

const qo::Endpoints ENDPOINTS{"https://site.invalid", "https://update.invalid"};

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes_kib;
    std::string_view only;  // "--only <name prefix>" reads the documents of one shape
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--only" && i + 1 < argc) only = argv[++i];
        else sizes_kib.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes_kib.empty()) sizes_kib = {80, 160, 320, 1024};

    const fs::path game = fs::temp_directory_path() / fmt::format("qo-bench-json-{}", ::getpid());
    const fs::path file = qo::launcher_json_path(game);
    fs::create_directories(file.parent_path());

    fmt::print("{:<26} {:>8} {:>12} {:>12}  outcome\n", "document", "KiB", "memory s", "file s");
    for (std::size_t kib : sizes_kib) {
        for (const Shape& shape : SHAPES) {
            if (!std::string_view(shape.name).starts_with(only)) continue;
            const std::string document = "{\"Extra\": " + shape.body(kib * 1024) + ", \"ServerName\": \"x\"}";
            auto start = Clock::now();
            const auto parsed = qo::deserialize_launcher_config(document);
            const double memory = seconds_since(start);

            (void)qo::write_whole_file(file, document);
            start = Clock::now();
            const qo::LauncherConfig loaded = qo::load_launcher_config(game, ENDPOINTS);
            const double local = seconds_since(start);

            fmt::print("{:<26} {:>8} {:>12.4f} {:>12.4f}  {}\n", shape.name, kib, memory, local,
                       parsed ? "read" : parsed.error().substr(0, 60));
            (void)loaded;
        }
    }
    fs::remove_all(game);
    return 0;
}
