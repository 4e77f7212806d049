// The program at rest: the real program started, left alone for a while (no input at all), and
// how often it woke up and how much CPU it took meanwhile.
//   bench_idle [SECONDS [PROGRAM [ARGUMENTS...]]]
// Wake-ups are voluntary context switches (/proc/PID/task/*/status), every thread counted; the
// main thread's alone is printed too. CPU is user + system time (/proc/PID/task/*/schedstat, in
// nanoseconds; /proc/PID/stat's ticks printed beside). The first seconds after the start are not
// counted. Nothing is needed more often than once a second (the clock): the wake-ups are printed as
// a ratio to that. Runs under the platform the environment names (offscreen, or a display).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Counts {
    std::map<long, long long> switches; // by thread
    std::map<long, long long> runNs;    // by thread
    long long mainSwitches = 0;
    long long statTicks = 0; // utime + stime of the whole process
};

long long Field(const std::string& path, const char* name)
{
    std::ifstream in(path);
    std::string line;
    const std::size_t n = std::strlen(name);
    while (std::getline(in, line))
        if (line.compare(0, n, name) == 0)
            return std::atoll(line.c_str() + n);
    return -1;
}

Counts Read(pid_t pid)
{
    Counts c;
    const std::string base = "/proc/" + std::to_string(pid);
    if (DIR* d = opendir((base + "/task").c_str())) {
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            const long tid = std::atol(e->d_name);
            const std::string task = base + "/task/" + e->d_name;
            c.switches[tid] = Field(task + "/status", "voluntary_ctxt_switches:");
            std::ifstream sched(task + "/schedstat");
            long long ns = 0;
            sched >> ns;
            c.runNs[tid] = ns;
        }
        closedir(d);
    }
    c.mainSwitches = Field(base + "/status", "voluntary_ctxt_switches:");
    std::ifstream stat(base + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string f;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> f; ++i) {
        if (i == 14)
            utime = std::atoll(f.c_str());
        if (i == 15)
            stime = std::atoll(f.c_str());
    }
    c.statTicks = utime + stime;
    return c;
}

// What happened between two readings; a thread that started meanwhile counts from zero.
long long Grown(const std::map<long, long long>& before, const std::map<long, long long>& after)
{
    long long sum = 0;
    for (const auto& [tid, value] : after) {
        const auto it = before.find(tid);
        sum += value - (it == before.end() ? 0 : it->second);
    }
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;
    std::string program;
    if (argc > 2) {
        program = argv[2];
    } else {
        char self[4096];
        const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
        if (len <= 0)
            return 1;
        self[len] = 0;
        program = std::string(self).substr(0, std::string(self).rfind('/') + 1) + "../app/kvarlet";
    }
    const double settle = 5.0; // start-up and the first ticks are not what is measured

    std::vector<char*> args{program.data()};
    for (int i = 3; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        return 1;
    }
    posix_spawn_file_actions_destroy(&actions);
    using Clock = std::chrono::steady_clock;
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const Counts before = Read(pid);
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Counts after = Read(pid);
    const double span = std::chrono::duration<double>(Clock::now() - from).count();
    int status = 0;
    const bool alive = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    if (!alive || before.switches.empty() || after.switches.empty()) {
        std::fprintf(stderr, "the program ended before the measurement did\n");
        return 1;
    }

    const double wakeups = double(Grown(before.switches, after.switches)) / span;
    const double mainWakeups = double(after.mainSwitches - before.mainSwitches) / span;
    const double cpu = double(Grown(before.runNs, after.runNs)) / 1e9 / span * 100.0;
    const double statCpu = double(after.statTicks - before.statTicks) / double(sysconf(_SC_CLK_TCK)) / span * 100.0;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("idle for %.1f s (after %.0f s of start-up), platform %s, %zu threads\n", span, settle,
                platform ? platform : (std::getenv("DISPLAY") ? "xcb" : "default"), after.switches.size());
    std::printf("wake-ups: %.2f a second, every thread (main thread %.2f): %.2fx of 1 a second (target <= 1.10)\n", wakeups,
                mainWakeups, wakeups);
    std::printf("CPU: %.4f %% (target <= 0.03 %%); by /proc/PID/stat ticks %.3f %%\n", cpu, statCpu);
    std::printf("%s\n", wakeups <= 1.10 && cpu <= 0.03 ? "all targets met" : "TARGETS MISSED");
    return 0;
}
