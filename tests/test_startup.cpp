// The program started as its own main routine starts it: what the start leaves in the
// environment that every program opened from here inherits, and the loop it runs on.
#include "Memory.h"
#include "Project1.h"
#include "TestSeams.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int failures = 0;

void Check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    failures += ok ? 0 : 1;
}

// Runs the whole program in this process, checks once the windows are built, and quits.
int RunChecked(int argc, char** argv, bool userSet)
{
    static std::uint32_t ticks = 0;
    platform::SetTickSource([] { return ticks += 1000; }); // the start-up wait ends at once
    ProgramMain(argc, argv, [userSet] {
        Check(qEnvironmentVariableIsSet("QT_NO_GLIB") == userSet,
              userSet ? "a choice of loop the user made stays theirs" : "programs opened from here get the environment the program got");
        const char* loop = QAbstractEventDispatcher::instance()->metaObject()->className();
        Check(std::strstr(loop, "Glib") == nullptr, "the loop is Qt's own, woken once for many posted events");
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    return failures;
}

// In a process of its own, as the program's start finds it: the heap readied is mapped in
// already when the allocations that follow take it.
int PreparedHeap()
{
    QFile pagemap(QStringLiteral("/proc/self/pagemap"));
    if (!pagemap.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 2;
    platform::PrepareHeap(512ul << 10);
    std::vector<void*> blocks;
    int pages = 0, resident = 0;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(std::malloc(48ul << 10));
        const auto at = reinterpret_cast<quintptr>(blocks.back());
        for (quintptr page = (at + 4095) / 4096; page < (at + (48ul << 10)) / 4096; ++page) {
            quint64 entry = 0;
            if (!pagemap.seek(qint64(page * 8)) || pagemap.read(reinterpret_cast<char*>(&entry), 8) != 8)
                return 2;
            ++pages;
            resident += int(entry >> 63);
        }
    }
    for (void* block : blocks)
        std::free(block);
    std::printf("heap readied: %d of %d pages mapped in before use\n", resident, pages);
    return resident == pages ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--heap") == 0)
        return PreparedHeap();
    if (argc > 1 && std::strcmp(argv[1], "--user-set") == 0)
        return RunChecked(argc, argv, true);
    qunsetenv("QT_NO_GLIB");
    RunChecked(argc, argv, false);
    // again in a process of its own whose user asked for Qt's loop themselves
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--user-set")});
    Check(child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
          "started with the user's own choice");
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer has an allocator of its own
    QProcess heap;
    heap.setProcessChannelMode(QProcess::ForwardedChannels);
    heap.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--heap")});
    Check(heap.waitForFinished(60000) && heap.exitStatus() == QProcess::NormalExit && heap.exitCode() == 0,
          "the heap readied at the start is mapped in before it is used");
#endif
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
