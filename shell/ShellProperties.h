#pragma once
// The properties window of one item of the shell list: name, kind, location, size, dates and
// attributes for files; the folder's own columns for virtual items. Modeless, deletes itself.
class QWidget;
class ShellModel;

QWidget* ShowShellProperties(QWidget* parent, const ShellModel& model, int row);
