#pragma once
// Word wrap of label texts, apart from the elements so that it can be tested on its own.
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <Qt>

#include <functional>

// One line of word-wrapped label text and where it starts across the box.
struct WrappedLine {
    QString text;
    qreal left = 0;
    qreal width = 0;
};

// Word wrap as the classic desktop labels draw it, for texts laid out with runs of spaces:
// lines break only at spaces and at explicit line breaks (CR, LF, CR LF); spaces keep their
// width; the space at which a line overflows is dropped, and the rest of its run carries on at
// the start of the next line; a word too wide for an empty line is cut at the box edge.
// `advance` gives the width of a piece of text. Spaces left at the end of a broken line are
// not part of it, so they do not shift centred or right-aligned lines.
QList<WrappedLine> WrapText(const QString& text, qreal boxWidth, Qt::Alignment alignment,
                            const std::function<qreal(QStringView)>& advance);
