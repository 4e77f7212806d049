// The program started as its own main routine starts it: what the start leaves in the
// environment that every program opened from here inherits, and the loop it runs on.
#include "Project1.h"
#include "TestSeams.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstring>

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

} // namespace

int main(int argc, char** argv)
{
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
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
