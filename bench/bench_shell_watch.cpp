// Following a folder that changes: 10 000 files made at once in a shown folder of many files, and
// the one reading of the folder they cause, against the plain fill of the same folder by a new
// list. Both include laying out and painting the list.
//   bench_shell_watch [files=100000] [new=10000] [runs=3]
#include "FlatFolder.h"
#include "ListFill.h"
#include "TShellListView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string g_dir;

void Make(const char* prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[160];
        snprintf(name, sizeof name, "%s/%s %d.txt", g_dir.c_str(), prefix, i);
        const int fd = ::open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

void Unmake(const char* prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[160];
        snprintf(name, sizeof name, "%s/%s %d.txt", g_dir.c_str(), prefix, i);
        ::unlink(name);
    }
}

double Fill()
{
    TShellListView view;
    return TimedFill(view, g_dir);
}

// Waits for the list to follow; gives the time spent in the event loop's turns that read the
// folder and, once shown, the layout and painting.
double Follow(QApplication& app, TShellListView& view, int items, int* reads)
{
    const int before = view.UpdateCount();
    double ms = 0;
    QElapsedTimer wall;
    wall.start();
    while (view.ItemCount() != items && wall.elapsed() < 60000) {
        QElapsedTimer t;
        t.start();
        const int was = view.UpdateCount();
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (view.UpdateCount() != was)
            ms += double(t.nsecsElapsed()) / 1e6;
    }
    QElapsedTimer t;
    t.start();
    view.View()->doItemsLayout();
    view.grab();
    ms += double(t.nsecsElapsed()) / 1e6;
    // Late readings would show up here.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1200)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    *reads = view.UpdateCount() - before;
    if (view.ItemCount() != items)
        std::fprintf(stderr, "list holds %d items, not %d\n", view.ItemCount(), items);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int added = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    char templ[] = "/tmp/kv_bench_watch_XXXXXX";
    g_dir = mkdtemp(templ);
    Make("base", files);
    QApplication app(argc, argv);

    double fill = 1e300, refresh = 1e300;
    int maxReads = 0, minReads = INT_MAX;
    for (int r = 0; r < runs; ++r) {
        TShellListView view;
        view.resize(578, 155);
        view.setAutoRefresh(true);
        view.show();
        view.setRoot(QString::fromStdString(g_dir));
        app.processEvents();
        Make("new", added);
        int reads = 0;
        refresh = std::min(refresh, Follow(app, view, files + added, &reads));
        maxReads = std::max(maxReads, reads);
        minReads = std::min(minReads, reads);
        fill = std::min(fill, Fill()); // the same folder, as a new list reads it
        Unmake("new", added);
        Follow(app, view, files, &reads);
    }
    RemoveFlatFolder(g_dir);

    std::printf("following a folder of %d files when %d are made at once, best of %d runs\n", files, added, runs);
    std::printf("%-44s %10.1f ms\n", "plain fill of the same folder (new list)", fill);
    std::printf("%-44s %10.1f ms\n", "the reading that follows the change", refresh);
    std::printf("%-44s %10.2f (target <= 1.50)\n", "refresh / fill", refresh / fill);
    std::printf("%-44s %6d-%d (in any run; target 1 to 2)\n", "readings caused by the change", minReads, maxReads);
    const bool ok = refresh <= 1.5 * fill && minReads >= 1 && maxReads <= 2;
    std::printf("%s\n", ok ? "all targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}
