/*
 * Lets tests drive the real program: the fixture runs StartUp and ShutDown around a test, the
 * recorder collects message boxes through a hook, and the mouse helpers send QTest events to the
 * top-level window. A widget's window must have been shown before a mouse helper is used on it.
 */
#include "Program.h"
#include "TestSeams.h"

#include "Project1.h"
#include "TApplication.h"
#include "Ticks.h"

#include <QDir>
#include <QTest>
#include <QWindow>

ProgramFixture::ProgramFixture()
{
    // Each read is a whole second later, so the start-up wait ends on its second read.
    static std::uint32_t ticks = 0;
    // Set again for each fixture, so the first read gives 6000 and the second 7000.
    ticks = 5000;
    platform::SetTickSource([] { return ticks += 1000; });
    StartUp();
    platform::SetTickSource({});
}

ProgramFixture::~ProgramFixture() { ShutDown(); }

BoxRecorder::BoxRecorder()
{
    // The hook holds this object's address, so the destructor has to clear it.
    SetMessageHook([this](const TMsgRecord& r) { boxes.push_back(r); });
}

BoxRecorder::~BoxRecorder() { SetMessageHook({}); }

namespace {

QPoint WindowPoint(QWidget* w, QPoint local)
{
    // The default point stands for the centre: a 95x27 widget gives (47, 13).
    if (local == QPoint(-1, -1))
        local = w->rect().center();
    return w->mapTo(w->window(), local);
}

QWindow* HandleOf(QWidget* w)
{
    QWidget* top = w->window();
    QWindow* h = top->windowHandle();
    Q_ASSERT_X(h, "HandleOf", "the window must be shown");
    return h;
}

} // namespace

void MoveMouse(QWidget* w, QPoint local) { QTest::mouseMove(HandleOf(w), WindowPoint(w, local)); }

void PressMouse(QWidget* w, Qt::MouseButton button, QPoint local)
{
    QTest::mousePress(HandleOf(w), button, Qt::NoModifier, WindowPoint(w, local));
}

void ReleaseMouse(QWidget* w, Qt::MouseButton button, QPoint local)
{
    QTest::mouseRelease(HandleOf(w), button, Qt::NoModifier, WindowPoint(w, local));
}

void ClickMouse(QWidget* w, Qt::MouseButton button, QPoint local)
{
    // The pointer arrives first, so hover handling runs before the press.
    MoveMouse(w, local);
    QTest::mouseClick(HandleOf(w), button, Qt::NoModifier, WindowPoint(w, local));
}

void ShowAndExpose(QWidget* window)
{
    window->show();
    // A window that is not exposed in time only logs a warning; the test goes on.
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("window %s was not exposed", qPrintable(window->objectName()));
}

QString SaveShot(QWidget* w, const QString& fileName)
{
    QString dir = qEnvironmentVariable("KV_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/kvarlet-test-output");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + fileName;
    w->grab().save(path);
    return path;
}
