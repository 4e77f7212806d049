#pragma once
// The properties window of items of the shell list. Of one: name, kind, location, size, dates and
// attributes for files; the folder's own columns for virtual items. Of several: how many, of
// which kinds, where, and the size of their files together. Modeless, deletes itself.
#include <QList>

class QWidget;
class ShellModel;

QWidget* ShowShellProperties(QWidget* parent, const ShellModel& model, const QList<int>& rows);
