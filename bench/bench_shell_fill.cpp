// Filling the shell list with a folder of many files, against (a) a bare readdir + fstatat loop
// over the same folder (the floor) and (b) QFileSystemModel in a QListView.
// Every measurement runs in its own forked child, so that each one's peak memory is its own.
//   bench_shell_fill [files=100000] [runs=3]      (1000000 for the million-item case)
#include "FlatFolder.h"
#include "ListFill.h"
#include "TShellListView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QListView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string g_dir;
int g_files = 100000;

void MakeFolder()
{
    char templ[] = "/tmp/kv_bench_shell_XXXXXX";
    g_dir = mkdtemp(templ);
    const char* ext[] = {".txt", ".jpg", ".pdf", ".cpp", ".tar.gz", ".mp3", "", ".odt"};
    for (int i = 0; i < g_files; ++i) {
        char name[128];
        snprintf(name, sizeof name, "%s/%s %d%s", g_dir.c_str(), (i % 3) ? "Фото" : "report", i, ext[i % 8]);
        const int fd = ::open(name, O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

// The floor: what any listing of this folder has to do.
double Floor()
{
    QElapsedTimer t;
    t.start();
    const int fd = ::open(g_dir.c_str(), O_RDONLY | O_DIRECTORY);
    DIR* d = fdopendir(fd);
    long n = 0, bytes = 0;
    while (dirent* e = readdir(d)) {
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            ++n;
            bytes += st.st_size;
        }
    }
    closedir(d);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (n < g_files)
        std::fprintf(stderr, "floor saw %ld entries\n", n);
    return ms + double(bytes) * 0; // keep the loop's results alive
}

int g_argc = 1;
char g_arg0[] = "bench_shell_fill";
char* g_argv[] = {g_arg0, nullptr};

double FileSystemModel()
{
    QApplication app(g_argc, g_argv);
    QFileSystemModel model;
    QListView view;
    view.setUniformItemSizes(true);
    view.resize(578, 155);
    view.setModel(&model);
    view.show();
    app.processEvents();
    QElapsedTimer t;
    t.start();
    const QModelIndex root = model.setRootPath(QString::fromStdString(g_dir));
    view.setRootIndex(root);
    while (model.rowCount(root) < g_files)
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    view.doItemsLayout();
    view.grab();
    return double(t.nsecsElapsed()) / 1e6;
}

double Ours(TShellListView::TViewStyle style)
{
    QApplication app(g_argc, g_argv);
    TShellListView view;
    view.setViewStyle(style);
    const double ms = TimedFill(view, g_dir);
    if (view.ItemCount() != g_files)
        std::fprintf(stderr, "list holds %d items\n", view.ItemCount());
    return ms;
}

double Idle()
{
    QApplication app(g_argc, g_argv);
    QListView view;
    view.resize(578, 155);
    view.show();
    app.processEvents();
    return 0;
}

struct Result {
    double ms = 1e300;
    long peakKb = 0;
};

// Runs body in a child; the child's time comes back through a pipe, its peak RSS from wait4.
Result InChild(const std::function<double()>& body, int runs)
{
    Result best;
    for (int r = 0; r < runs; ++r) {
        int fds[2];
        if (pipe(fds) != 0)
            std::exit(1);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const double ms = body();
            if (write(fds[1], &ms, sizeof ms) != sizeof ms)
                _exit(2);
            _exit(0);
        }
        close(fds[1]);
        double ms = 0;
        const bool got = read(fds[0], &ms, sizeof ms) == sizeof ms;
        close(fds[0]);
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "a measurement failed\n");
            std::exit(1);
        }
        best.ms = std::min(best.ms, ms);
        best.peakKb = std::max(best.peakKb, usage.ru_maxrss);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_files = std::max(1, std::atoi(argv[1]));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    MakeFolder();
    Floor(); // warm the directory cache for everyone alike

    const Result floor = InChild(Floor, runs);
    const Result idle = InChild(Idle, 1);
    const Result fsm = InChild(FileSystemModel, runs);
    const Result icon = InChild([] { return Ours(TShellListView::vsIcon); }, runs);
    const Result report = InChild([] { return Ours(TShellListView::vsReport); }, runs);
    RemoveFlatFolder(g_dir);

    std::printf("shell list fill, %d files, best of %d runs, each in its own process\n", g_files, runs);
    std::printf("%-34s %10s %10s %10s %12s\n", "", "ms", "x floor", "(b) / x", "peak RSS MB");
    auto row = [&](const char* name, const Result& r) {
        std::printf("%-34s %10.1f %10.2f %10.2f %12.1f\n", name, r.ms, r.ms / floor.ms, fsm.ms / r.ms, double(r.peakKb) / 1024.0);
    };
    row("(a) readdir + fstatat (floor)", floor);
    row("(b) QFileSystemModel + QListView", fsm);
    row("TShellListView, vsIcon", icon);
    row("TShellListView, vsReport", report);
    std::printf("%-34s %10s %10s %10s %12.1f\n", "(an idle QApplication + QListView)", "", "", "", double(idle.peakKb) / 1024.0);
    auto perItem = [&](const Result& r) { return double(r.peakKb - idle.peakKb) * 1024.0 / g_files; };
    // The bytes-an-item target is set for a folder of a million items: in smaller folders the fixed
    // cost of a list that shows text (fonts, type lookup, about 6 MB) weighs on each item more.
    const bool judgeBytes = g_files >= 1000000;
    std::printf("peak memory above the idle list, bytes an item: vsIcon %.0f, vsReport %.0f (%s)\n", perItem(icon),
                perItem(report), judgeBytes ? "target <= 150" : "shown only: the <= 150 target is for 1 000 000 items");
    std::printf("targets: ours <= 3.00 x floor, (b) / ours >= 5.00, peak RSS below (b)%s\n",
                judgeBytes ? ", <= 150 bytes an item" : "");
    const bool ok = icon.ms <= 3 * floor.ms && report.ms <= 3 * floor.ms && fsm.ms >= 5 * icon.ms && fsm.ms >= 5 * report.ms
        && icon.peakKb < fsm.peakKb && report.peakKb < fsm.peakKb
        && (!judgeBytes || (perItem(icon) <= 150 && perItem(report) <= 150));
    std::printf("%s\n", ok ? "all targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}
