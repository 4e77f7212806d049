#pragma once
// Test support: the real start-up without the message loop, real mouse input through the
// window system layer, and a recorder for the program's boxes.
#include "Dialogs.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <vector>

// Runs the start-up (all windows built, in order) with a tick counter that makes the start-up
// wait end at once; tears everything down again.
class ProgramFixture {
public:
    ProgramFixture();
    ~ProgramFixture();
    ProgramFixture(const ProgramFixture&) = delete;
    ProgramFixture& operator=(const ProgramFixture&) = delete;
};

// Records every box instead of showing it.
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    std::vector<TMsgRecord> boxes;
};

// Mouse input sent to the top-level window at the position of `w`'s point, so that Qt's own
// hit testing decides which element receives it.
void MoveMouse(QWidget* w, QPoint local = QPoint(-1, -1));
void PressMouse(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint local = QPoint(-1, -1));
void ReleaseMouse(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint local = QPoint(-1, -1));
void ClickMouse(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint local = QPoint(-1, -1));

// A window's element by its name (objectName), as the form names it: windows keep their forms
// to themselves, and tests find what they drive the way a person does, by what it is.
template <class T>
T* Element(const QWidget* window, const char* name)
{
    T* e = window->findChild<T*>(QLatin1String(name));
    if (!e)
        qFatal("%s has no element %s", window->metaObject()->className(), name);
    return e;
}

// Shows a window and waits until the window system has exposed it.
void ShowAndExpose(QWidget* window);

// Saves a picture of a widget to the test output folder; returns the path.
QString SaveShot(QWidget* w, const QString& fileName);
