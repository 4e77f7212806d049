#pragma once
// What a screen reader is told of the elements: every element a user sees has a name (its
// caption, or what it is) and a fitting role; pictures that are only decoration have no name.
// Nothing of this changes what is drawn.
#include <QAccessible>
#include <QString>

class QWidget;

// Lets the layouts' graphic elements speak for themselves (done once by the application object).
void InstallAccessibility();

// Names an element and gives it a role other than its kind's own.
void SetAccessible(QWidget* w, QAccessible::Role role, const QString& name = QString());
