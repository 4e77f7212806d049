// Start-up cost: time from process start to the first paint of the main window, the CPU time
// (user + system, every thread) spent until then, and peak memory, for the real program and for
// a bare Qt program that shows one empty window, run in turn by this same driver. Every program
// runs on one core (the first of the driver's, or KV_BENCH_CORE), so that a second core that
// happens to be free does not hide work. The program's deliberate wait for the next whole second
// is measured and printed apart, not counted.
#include "Project1.h"
#include "TApplication.h"
#include "TestSeams.h"
#include "Ticks.h"
#include "Unit1.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double ClockMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Prints the moment of the first paint of `w` and ends the loop.
class FirstPaint : public QObject {
public:
    FirstPaint(double waitMs, double waitCpuMs) : m_waitMs(waitMs), m_waitCpuMs(waitCpuMs) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            static_cast<QWidget*>(o)->removeEventFilter(this);
            // Reported once the whole paint, children included, has been done and flushed.
            const double wait = m_waitMs, waitCpu = m_waitCpuMs;
            QMetaObject::invokeMethod(
                qApp,
                [wait, waitCpu] {
                    std::printf("painted %.3f wait %.3f cpu %.3f waitcpu %.3f\n", NowMs(), wait,
                                ClockMs(CLOCK_PROCESS_CPUTIME_ID), waitCpu);
                    if (const char* dump = std::getenv("KV_BENCH_SMAPS")) { // where the memory is, for a look
                        QFile in(QStringLiteral("/proc/self/smaps")), out(QString::fromLocal8Bit(dump));
                        QFile status(QStringLiteral("/proc/self/status"));
                        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && status.open(QIODevice::ReadOnly))
                            out.write(in.readAll() + status.readAll());
                    }
                    if (const char* dir = std::getenv("KV_BENCH_GRAB")) { // every window as drawn, to compare builds
                        for (QWidget* w : QApplication::topLevelWidgets())
                            if (w->isWindow() && !w->objectName().isEmpty())
                                w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + w->objectName() + QStringLiteral(".png"));
                    }
                    std::fflush(stdout);
                    if (std::getenv("KV_BENCH_EXIT_AT_PAINT")) // for a profile of the start alone
                        std::_Exit(0);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    double m_waitMs;
    double m_waitCpuMs;
    bool m_done = false;
};

int Program(int argc, char** argv, bool turnAtOnce)
{
    // Measure the start-up wait through the tick counter it reads.
    // The wait is a tight loop: its CPU time is the thread's own while it reads the counter.
    static double first = -1, last = -1, firstCpu = -1, lastCpu = -1;
    static bool atOnce = turnAtOnce;
    static int reads = 0;
    platform::SetTickSource([] {
        const double t = NowMs();
        const double c = ClockMs(CLOCK_THREAD_CPUTIME_ID);
        if (first < 0) {
            first = t;
            firstCpu = c;
        }
        last = t;
        lastCpu = c;
        // "At once": the counter stands in the last millisecond of a second and turns on its
        // next read, so no work can hide inside the wait.
        if (atOnce)
            return ++reads == 1 ? std::uint32_t{999} : std::uint32_t{1000};
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t));
    });
    // The program's own main routine, with the probe put on its main window before the loop.
    std::unique_ptr<FirstPaint> probe;
    return ProgramMain(argc, argv, [&] {
        platform::SetTickSource({});
        probe = std::make_unique<FirstPaint>(last - first, lastCpu - firstCpu);
        Form1->installEventFilter(probe.get());
    });
}

struct Sample {
    double ms;
    double waitMs;
    double cpuMs;
    long peakKb;
};

bool RunChild(const char* program, const char* mode, Sample& out)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    char* args[] = {const_cast<char*>(program), const_cast<char*>(mode), nullptr};
    pid_t pid = 0;
    const double start = NowMs();
    const int rc = posix_spawn(&pid, program, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return false;
    }
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(pipefd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double painted = 0, wait = 0, cpu = 0, waitCpu = 0;
    const auto at = text.find("painted ");
    if (at == std::string::npos
        || std::sscanf(text.c_str() + at, "painted %lf wait %lf cpu %lf waitcpu %lf", &painted, &wait, &cpu, &waitCpu) != 4)
        return false;
    out = {painted - start - wait, wait, cpu - waitCpu, usage.ru_maxrss};
    return true;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--program") == 0)
        return Program(argc, argv, false);
    if (argc > 1 && std::strcmp(argv[1], "--program-at-once") == 0)
        return Program(argc, argv, true);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return 1;
    self[len] = 0;
    // The peer is built beside this program.
    std::string bare(self);
    bare = bare.substr(0, bare.rfind('/') + 1) + "bare_window";

    // One core for the driver and every child it starts.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    int core = -1;
    for (int c = 0; c < CPU_SETSIZE && core < 0; ++c)
        if (CPU_ISSET(c, &cores))
            core = c;
    if (const char* chosen = std::getenv("KV_BENCH_CORE"))
        core = std::atoi(chosen);
    CPU_ZERO(&cores);
    CPU_SET(core, &cores);
    if (sched_setaffinity(0, sizeof cores, &cores) != 0) {
        std::fprintf(stderr, "cannot pin to core %d\n", core);
        return 1;
    }

    struct Series {
        std::vector<double> ms, cpu, kb, wait;
        void Add(const Sample& s)
        {
            ms.push_back(s.ms);
            cpu.push_back(s.cpuMs);
            kb.push_back(double(s.peakKb));
            wait.push_back(s.waitMs);
        }
    };
    Series bareS, textS, progS, onceS;
    for (int i = 0; i < runs; ++i) {
        Sample b{}, p{}, t{}, o{};
        if (!RunChild(bare.c_str(), "", b) || !RunChild(self, "--program", p) || !RunChild(bare.c_str(), "text", t)
            || !RunChild(self, "--program-at-once", o)) {
            std::fprintf(stderr, "a child did not report its first paint\n");
            return 1;
        }
        bareS.Add(b);
        progS.Add(p);
        textS.Add(t);
        onceS.Add(o);
    }
    std::printf("platform: %s, %d runs, medians, every program on core %d alone\n",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData(), runs, core);
    const auto row = [](const char* name, const Series& s, const char* note) {
        std::printf("%-16s: first paint %7.1f ms   CPU %7.1f ms   peak %8.0f KiB   %s\n", name, Median(s.ms), Median(s.cpu),
                    Median(s.kb), note);
    };
    row("bare Qt window", bareS, "");
    row("bare + 1 label", textS, "(the same window with one line of text)");
    char waitNote[96];
    std::snprintf(waitNote, sizeof waitNote, "(start-up wait %.1f ms, excluded)", Median(progS.wait));
    row("kvarlet", progS, waitNote);
    row("kvarlet, no wait", onceS, "(the counter turns at once: nothing overlaps the wait)");
    const double bt = Median(bareS.ms), bm = Median(bareS.kb);
    std::printf("ratio to bare  : time %.2fx (target <= 2.00)   memory %.2fx (target <= 1.50)\n", Median(progS.ms) / bt,
                Median(progS.kb) / bm);
    std::printf("ratio to bare, no wait: time %.2fx (target <= 2.00)   memory %.2fx (target <= 1.50)\n", Median(onceS.ms) / bt,
                Median(onceS.kb) / bm);
    // Any program that shows text pays for the fonts: the fair peer is the window with one line.
    bool met = true;
    const auto judged = [&](const char* name, const Series& s) {
        const double time = Median(s.ms) / Median(textS.ms), cpu = Median(s.cpu) / Median(textS.cpu),
                     memory = Median(s.kb) / Median(textS.kb);
        met = met && time <= 1.30 && cpu <= 1.30 && memory <= 1.15;
        std::printf("%-26s: time %.2fx   CPU %.2fx (targets <= 1.30)   memory %.2fx (target <= 1.15)\n", name, time, cpu, memory);
    };
    judged("ratio to 1 label", progS);
    judged("ratio to 1 label, no wait", onceS);
    std::printf("%s\n", met ? "all targets against the 1-label window met" : "TARGETS MISSED");
    return 0;
}
