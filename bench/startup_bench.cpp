// Start-up and idle of the program beside a bare Qt window, each started the same way on the same X server (the
// DISPLAY given, with a window manager and a notification area): from exec to settled (the window mapped, then
// no CPU for 0.2 s) with the CPU used until then, the two taking turns, then the CPU of 30 s idle with the window
// shown, 30 s with it shown behind another program's window that has the keyboard, and 30 s with it minimized (the
// program hides in the notification area). Prints one markdown table.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Nanoseconds on the CPU of each thread now alive.
std::map<std::string, long long> ThreadTimes(pid_t pid)
{
    std::map<std::string, long long> times;
    std::error_code error;
    for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        long long ns = 0;
        if (stat >> ns)
            times[task.path().filename().string()] = ns;
    }
    return times;
}

// Nanoseconds on the CPU of the process's threads now alive (fine-grained, for telling when it rests).
long long ThreadsCpuNs(pid_t pid)
{
    long long sum = 0;
    for (const auto &[thread, ns] : ThreadTimes(pid))
        sum += ns;
    return sum;
}

// Milliseconds of user and system time of the whole process, ended threads included.
double ProcessCpuMs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t at = line.rfind(')');
    if (at == std::string::npos)
        return 0;
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = at + 2; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ')
            fields.push_back(field), field.clear();
        else
            field += line[i];
    }
    if (fields.size() < 13)
        return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct Start
{
    pid_t pid = -1;
    double settledMs = 0;
    double cpuMs = 0;
};

pid_t Launch(const std::string &program, const std::string &home)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("XDG_CONFIG_HOME"), unsetenv("XDG_DATA_HOME"), unsetenv("XDG_CACHE_HOME");
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits for the first window that the desktop maps after the start (the window manager's frame, or the
// window itself without one).
bool WaitMapped(xcb_connection_t *x, Clock::time_point start)
{
    while (Since(start) < 20000) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                !reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect;
            free(event);
            if (mapped)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

Start StartOne(xcb_connection_t *x, const std::string &program, const std::string &home)
{
    xcb_flush(x);
    while (xcb_generic_event_t *old = xcb_poll_for_event(x))
        free(old);
    Start run;
    const Clock::time_point start = Clock::now();
    run.pid = Launch(program, home);
    if (!WaitMapped(x, start)) {
        std::fprintf(stderr, "%s never mapped a window\n", program.c_str());
        return run;
    }
    // Settled: the first moment after mapping from which the next 0.2 s take under 1 ms of CPU (a poll that
    // wakes now and then is rest; work is not).
    const double mapped = Since(start);
    std::vector<std::pair<double, long long>> samples{{mapped, ThreadsCpuNs(run.pid)}};
    for (std::size_t first = 0;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        samples.emplace_back(Since(start), ThreadsCpuNs(run.pid));
        while (samples.back().first - samples[first].first > 200)
            ++first;
        if (first > 0 && samples.back().second - samples[first - 1].second < 1000000) {
            run.settledMs = samples[first - 1].first;
            break;
        }
        if (Since(start) > 60000) {
            std::fprintf(stderr, "%s never settled\n", program.c_str());
            run.settledMs = Since(start);
            break;
        }
    }
    run.cpuMs = ProcessCpuMs(run.pid);
    return run;
}

void Stop(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Per cent of one core over `seconds`, thread by thread: a thread that ends meanwhile (the thread pool lets its
// idle ones go) takes its earlier time with it and would make the sum of the living ones fall.
double IdlePercent(pid_t pid, int seconds)
{
    const std::map<std::string, long long> before = ThreadTimes(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    long long used = 0;
    for (const auto &[thread, ns] : ThreadTimes(pid)) {
        const auto earlier = before.find(thread);
        used += ns - (earlier == before.end() ? 0 : earlier->second);
    }
    return double(used) / (seconds * 1e9) * 100.0;
}

void Minimize(pid_t pid)
{
    const std::string command = "for w in $(xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                "); do xdotool windowminimize $w; done";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not minimize %d\n", pid);
}

struct Figures
{
    double settledMs = 0, cpuMs = 0, shownPercent = 0, unfocusedPercent = 0, hiddenPercent = 0;
};

struct Program
{
    std::string path;
    std::string home;
    std::vector<double> settled, cpu;
    Figures figures;
};

std::string NewHome()
{
    char folder[] = "/tmp/startup-bench-XXXXXX";
    const std::string home = mkdtemp(folder);
    fs::create_directories(home + "/run");
    fs::permissions(home + "/run", fs::perms::owner_all);
    return home;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The starts of the programs take turns, so that a machine that slows down or speeds up during the run
// weighs on both alike.
void MeasureStarts(xcb_connection_t *x, std::vector<Program> &programs, int rounds)
{
    for (Program &program : programs) {
        program.home = NewHome();
        Stop(StartOne(x, program.path, program.home).pid); // the first start sets the home up and warms the caches
    }
    for (int i = 0; i < rounds; ++i)
        for (Program &program : programs) {
            const Start run = StartOne(x, program.path, program.home);
            program.settled.push_back(run.settledMs), program.cpu.push_back(run.cpuMs);
            Stop(run.pid);
        }
    for (Program &program : programs)
        program.figures.settledMs = Median(program.settled), program.figures.cpuMs = Median(program.cpu);
}

void MeasureIdle(xcb_connection_t *x, Program &program, int idleSeconds)
{
    const Start idle = StartOne(x, program.path, program.home);
    program.figures.shownPercent = IdlePercent(idle.pid, idleSeconds);
    // Another program's window comes up and takes the keyboard: the window stays in sight, not focused.
    const std::string otherHome = NewHome();
    const Start other = StartOne(x, QUORVELIX_BARE_WINDOW, otherHome);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    program.figures.unfocusedPercent = IdlePercent(idle.pid, idleSeconds);
    Stop(other.pid);
    fs::remove_all(otherHome);
    Minimize(idle.pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    program.figures.hiddenPercent = IdlePercent(idle.pid, idleSeconds);
    Stop(idle.pid);
    fs::remove_all(program.home);
}

const char *Met(bool met)
{
    return met ? "yes" : "no";
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 30;
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "bench_startup: no X server at DISPLAY\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
    // A third argument names another build of the program (an earlier one, to compare).
    std::vector<Program> programs(2);
    programs[0].path = QUORVELIX_BARE_WINDOW;
    programs[1].path = argc > 3 ? argv[3] : QUORVELIX_PROGRAM;
    MeasureStarts(x, programs, rounds);
    for (Program &program : programs)
        MeasureIdle(x, program, idleSeconds);
    const Figures &bare = programs[0].figures;
    const Figures &ours = programs[1].figures;
    std::printf("| start-up and idle (median of %d starts each, taking turns; idle over %d s) | Quorvelix | bare Qt "
                "window | goal | met |\n"
                "|---|---|---|---|---|\n",
                rounds, idleSeconds);
    std::printf("| exec to settled (mapped, then no CPU for 0.2 s) | %.0f ms | %.0f ms | within 1.5x | %s (%.2fx) |\n",
                ours.settledMs, bare.settledMs, Met(ours.settledMs <= 1.5 * bare.settledMs),
                ours.settledMs / bare.settledMs);
    std::printf("| CPU until settled | %.0f ms | %.0f ms | within 2x | %s (%.2fx) |\n", ours.cpuMs, bare.cpuMs,
                Met(ours.cpuMs <= 2 * bare.cpuMs), ours.cpuMs / bare.cpuMs);
    std::printf("| idle, window shown | %.3f %% of a core | %.3f %% | at most 0.5 %% | %s |\n", ours.shownPercent,
                bare.shownPercent, Met(ours.shownPercent <= 0.5));
    std::printf("| idle, window shown, not focused | %.3f %% of a core | %.3f %% | at most 0.1 %% | %s |\n",
                ours.unfocusedPercent, bare.unfocusedPercent, Met(ours.unfocusedPercent <= 0.1));
    std::printf(
        "| idle, minimized (Quorvelix: hidden in the tray) | %.3f %% of a core | %.3f %% | at most 0.1 %% | %s |\n",
        ours.hiddenPercent, bare.hiddenPercent, Met(ours.hiddenPercent <= 0.1));
    xcb_disconnect(x);
    return 0;
}
