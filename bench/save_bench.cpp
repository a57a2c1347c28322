// 16,000 saves of small files into one folder through the engine's OutputFile (a new file beside the target,
// flushed to disk, renamed into place), beside the same number of plain file writes (open, write, close) and
// plain writes flushed to disk (fsync). Each kind writes into a fresh folder of its own; the time of the first
// and of the last thousand shows whether a save costs more as the folder fills.
#include "FileIO.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Files = 16000;
constexpr int Slice = 1000;
const std::string Content(120, 'q');

using Writer = std::function<void(const std::string &)>;

struct Figures
{
    double total = 0, first = 0, last = 0; // seconds
};

void SaveThroughOutputFile(const std::string &path)
{
    OutputFile file(path);
    file.write(reinterpret_cast<const std::uint8_t *>(Content.data()), Content.size());
    file.close();
}

void PlainWrite(const std::string &path, bool flush)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, Content.data(), Content.size()) != static_cast<ssize_t>(Content.size()) ||
        (flush && ::fsync(fd) != 0) || ::close(fd) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

Figures Run(const std::filesystem::path &root, const char *name, const Writer &write)
{
    const std::filesystem::path folder = root / name;
    std::filesystem::create_directory(folder);
    Figures figures;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point sliceStart = start;
    for (int i = 0; i < Files; ++i) {
        write((folder / ("entry" + std::to_string(i) + ".txt")).string());
        if ((i + 1) % Slice == 0) {
            const Clock::time_point now = Clock::now();
            const double seconds = std::chrono::duration<double>(now - sliceStart).count();
            if (i + 1 == Slice)
                figures.first = seconds;
            figures.last = seconds;
            sliceStart = now;
        }
    }
    figures.total = std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::remove_all(folder);
    return figures;
}

} // namespace

// The folder to write in may be given; by default a new one in the working folder, as /tmp may be in memory.
int main(int argc, char **argv)
{
    std::string pattern =
        (argc > 1 ? std::string(argv[1]) : std::filesystem::current_path().string()) + "/save-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        std::perror(pattern.c_str());
        return 1;
    }
    const std::filesystem::path root(name.data());
    const struct
    {
        const char *label, *folder;
        Writer write;
    } kinds[] = {
        {"OutputFile saves (new file, fsync, rename)", "saves", SaveThroughOutputFile},
        {"plain writes (open, write, close)", "plain", [](const std::string &path) { PlainWrite(path, false); }},
        {"plain writes with fsync", "flushed", [](const std::string &path) { PlainWrite(path, true); }},
    };
    std::printf("%d files of %zu bytes into one folder (%s)\n\n", Files, Content.size(), root.c_str());
    std::printf("| | total | first %d | last %d | per file |\n|---|---|---|---|---|\n", Slice, Slice);
    for (const auto &kind : kinds) {
        const Figures f = Run(root, kind.folder, kind.write);
        std::printf("| %s | %.2f s | %.2f s | %.2f s | %.0f us |\n", kind.label, f.total, f.first, f.last,
                    f.total / Files * 1e6);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(root);
    return 0;
}
