#pragma once
// The list benchmarks' one measure: a shown, empty list given a folder, until its rows are laid
// out and drawn.
#include "TShellListView.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>

inline double TimedFill(TShellListView& view, const std::string& dir)
{
    view.resize(578, 155);
    view.show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    view.setRoot(QString::fromStdString(dir));
    view.View()->doItemsLayout();
    view.grab();
    return double(t.nsecsElapsed()) / 1e6;
}
