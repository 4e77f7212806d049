// Start-up cost: time from process start to the first paint of the main window, and peak
// memory, for the real program and for a bare Qt program that shows one empty window, run in
// turn by this same driver. The program's deliberate wait for the next whole second is measured
// and printed apart, not counted.
#include "Project1.h"
#include "TApplication.h"
#include "TestSeams.h"
#include "Ticks.h"
#include "Unit1.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cstdio>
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

// Prints the moment of the first paint of `w` and ends the loop.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(double waitMs) : m_waitMs(waitMs) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            static_cast<QWidget*>(o)->removeEventFilter(this);
            // Reported once the whole paint, children included, has been done and flushed.
            const double wait = m_waitMs;
            QMetaObject::invokeMethod(
                qApp,
                [wait] {
                    std::printf("painted %.3f wait %.3f\n", NowMs(), wait);
                    if (const char* dump = std::getenv("KV_BENCH_SMAPS")) { // where the memory is, for a look
                        QFile in(QStringLiteral("/proc/self/smaps")), out(QString::fromLocal8Bit(dump));
                        QFile status(QStringLiteral("/proc/self/status"));
                        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && status.open(QIODevice::ReadOnly))
                            out.write(in.readAll() + status.readAll());
                    }
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    double m_waitMs;
    bool m_done = false;
};

int Program(int argc, char** argv, bool turnAtOnce)
{
    // Measure the start-up wait through the tick counter it reads.
    static double first = -1, last = -1;
    static bool atOnce = turnAtOnce;
    static int reads = 0;
    platform::SetTickSource([] {
        const double t = NowMs();
        if (first < 0)
            first = t;
        last = t;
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
        probe = std::make_unique<FirstPaint>(last - first);
        Form1->installEventFilter(probe.get());
    });
}

struct Sample {
    double ms;
    double waitMs;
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
    double painted = 0, wait = 0;
    const auto at = text.find("painted ");
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "painted %lf wait %lf", &painted, &wait) != 2)
        return false;
    out = {painted - start - wait, wait, usage.ru_maxrss};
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

    std::vector<double> bareMs, progMs, waits, bareKb, progKb, textMs, textKb, onceMs, onceKb;
    for (int i = 0; i < runs; ++i) {
        Sample b{}, p{}, t{}, o{};
        if (!RunChild(bare.c_str(), "", b) || !RunChild(self, "--program", p) || !RunChild(bare.c_str(), "text", t)
            || !RunChild(self, "--program-at-once", o)) {
            std::fprintf(stderr, "a child did not report its first paint\n");
            return 1;
        }
        bareMs.push_back(b.ms);
        bareKb.push_back(double(b.peakKb));
        progMs.push_back(p.ms);
        progKb.push_back(double(p.peakKb));
        waits.push_back(p.waitMs);
        textMs.push_back(t.ms);
        textKb.push_back(double(t.peakKb));
        onceMs.push_back(o.ms);
        onceKb.push_back(double(o.peakKb));
    }
    const double bt = Median(bareMs), pt = Median(progMs), bm = Median(bareKb), pm = Median(progKb);
    std::printf("platform: %s, %d runs, medians\n", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData(), runs);
    std::printf("bare Qt window : first paint %8.1f ms   peak %8.0f KiB\n", bt, bm);
    std::printf("bare + 1 label : first paint %8.1f ms   peak %8.0f KiB   (the same window with one line of text)\n",
                Median(textMs), Median(textKb));
    std::printf("kvarlet        : first paint %8.1f ms   peak %8.0f KiB   (start-up wait %.1f ms, excluded)\n", pt, pm, Median(waits));
    std::printf("kvarlet, no wait: first paint %7.1f ms   peak %8.0f KiB   (the counter turns at once: nothing overlaps the wait)\n",
                Median(onceMs), Median(onceKb));
    std::printf("ratio          : time %.2fx (target <= 2.00)   memory %.2fx (target <= 1.50)\n", pt / bt, pm / bm);
    std::printf("ratio, no wait : time %.2fx (target <= 2.00)   memory %.2fx (target <= 1.50)\n", Median(onceMs) / bt,
                Median(onceKb) / bm);
    // Any program that shows text pays for the fonts: the fair peer is the window with one line.
    const double tt = Median(textMs), tm = Median(textKb);
    std::printf("ratio to 1 label: time %.2fx (target <= 1.50)   memory %.2fx (target <= 1.50)\n", pt / tt, pm / tm);
    std::printf("ratio to 1 label, no wait: time %.2fx (target <= 1.50)   memory %.2fx (target <= 1.50)\n", Median(onceMs) / tt,
                Median(onceKb) / tm);
    return 0;
}
