// The whole search command on a tree given on the command line, click until the result list has
// drawn its lines:
//   bench_search DIR MASK [RUNS]
// Prints the best of RUNS (warm) in milliseconds: the click alone, and click to lines shown (the
// event loop run and the list painted), also as CPU time (user + system, for a busy machine). Then the memory: the result's text in bytes and the
// process's peak resident memory above what it held before the first search.
// bench_search.sh runs the peers.
#include "Controls.h"
#include "Dialogs.h"
#include "Project1.h"
#include "TApplication.h"
#include "TMemo.h"
#include "Unit7.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Resident memory now, and the highest so far, in kB.
long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec)) / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_search DIR MASK [RUNS]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString mask = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    StartUp();
    int boxes = 0;
    SetMessageHook([&](const TMsgRecord&) { ++boxes; });
    Form7->Show();
    QCoreApplication::processEvents();
    // The window's own fields, found by name as a person finds them.
    TMemo* memo = Form7->findChild<TMemo*>(QStringLiteral("Memo1"));
    Form7->findChild<TEdit*>(QStringLiteral("Edit1"))->setText(mask);
    Form7->findChild<TEdit*>(QStringLiteral("Edit2"))->setText(dir);
    // Where the peak starts from: the program up and idle, its peak so far reset to now.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    reset.close();
    const long idleKb = StatusKb("VmRSS:");

    double best = 1e300, bestShown = 1e300, bestCpu = 1e300;
    qsizetype textBytes = 0;
    for (int i = 0; i < runs; ++i) {
        const double cpu = CpuMs();
        QElapsedTimer t;
        t.start();
        Form7->SpeedButton1Click();
        const double click = double(t.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        memo->viewport()->repaint();
        const double shown = double(t.nsecsElapsed()) / 1e6;
        bestCpu = std::min(bestCpu, CpuMs() - cpu);
        const int lines = memo->LineCount();
        if (lines != FoundCount || boxes != 0) {
            std::fprintf(stderr, "unexpected result: %d lines, %d found, %d boxes\n", lines, FoundCount, boxes);
            return 1;
        }
        best = std::min(best, click);
        bestShown = std::min(bestShown, shown);
    }
    const long peakKb = StatusKb("VmHWM:");
    // The text's size, a line at a time: the whole text made at once would be a peak of its own.
    for (int i = 0; i < memo->LineCount(); ++i)
        textBytes += memo->Line(i).toUtf8().size() + 1;
    std::printf("found=%d click_ms=%.1f shown_ms=%.1f shown_cpu_ms=%.1f text_mb=%.1f idle_mb=%.1f peak_mb=%.1f peak_over_idle_mb=%.1f%s\n",
                FoundCount, best, bestShown, bestCpu, double(textBytes) / 1048576.0, double(idleKb) / 1024.0,
                double(peakKb) / 1024.0, double(peakKb - idleKb) / 1024.0, peakReset ? "" : " (peak not reset)");
    ShutDown();
    return 0;
}
