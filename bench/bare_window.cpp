// The peer of the start-up benchmark: a bare Qt program that shows one empty window of the
// main window's size and reports its first paint, linked with nothing but Qt Widgets.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            // Reported once the whole paint, children included, has been done and flushed.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    timespec ts{};
                    clock_gettime(CLOCK_MONOTONIC, &ts);
                    timespec cpu{};
                    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                    std::printf("painted %.3f wait 0 cpu %.3f waitcpu 0\n", ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6,
                                cpu.tv_sec * 1000.0 + cpu.tv_nsec / 1e6);
                    if (const char* dump = std::getenv("KV_BENCH_SMAPS")) { // where the memory is, for a look
                        QFile in(QStringLiteral("/proc/self/smaps")), out(QString::fromLocal8Bit(dump));
                        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                            out.write(in.readAll());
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
    bool m_done = false;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(658, 444);
    // "text": the same window with one line of text, to show what text alone costs.
    if (argc > 1 && QByteArray(argv[1]) == "text") {
        auto* label = new QLabel(QStringLiteral("Мій компютер"), &w);
        label->move(40, 40);
    }
    // "clock": the one-label window as a clock that never ends, its title (what a taskbar shows)
    // rewritten every second: the peer of the idle benchmark, what one wake-up a second costs a Qt
    // program that does next to nothing.
    if (argc > 1 && QByteArray(argv[1]) == "clock") {
        auto* label = new QLabel(QStringLiteral("Мій компютер"), &w);
        label->move(40, 40);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &w,
                         [&w] { w.setWindowTitle(QTime::currentTime().toString(QStringLiteral("H:mm:ss"))); });
        tick.start(1000);
        w.show();
        return app.exec();
    }
    FirstPaint probe;
    w.installEventFilter(&probe);
    w.show();
    return app.exec();
}
