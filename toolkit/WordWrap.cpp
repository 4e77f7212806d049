/*
 * Splits text into lines in one left-to-right scan, taking a line break, a single space or a whole
 * word at each step. The scan fills the current line and a running width, and a shared closure
 * stores the line and resets both. Horizontal offsets are worked out in a second pass, once every
 * line's text is final.
 */
#include "WordWrap.h"

#include <QTextBoundaryFinder>

QList<WrappedLine> WrapText(const QString& text, qreal boxWidth, Qt::Alignment alignment,
                            const std::function<qreal(QStringView)>& advance)
{
    QList<WrappedLine> lines;
    if (text.isEmpty())
        return lines;
    const qreal space = advance(u" ");
    QString line;
    qreal used = 0;
    bool open = true; // a line has begun: at the start, after a line break, or by its content

    auto finish = [&](bool wrapped) {
        if (wrapped)
            while (line.endsWith(u' '))
                line.chop(1);
        lines.push_back({line, 0, 0});
        line.clear();
        used = 0;
        // After a wrap no line is pending, so text ending there adds no empty one; after an
        // explicit break one is, so "a\n" gives "a" and "".
        open = !wrapped;
    };
    auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };

    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (isBreak(c)) {
            finish(false);
            i += (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ? 2 : 1;
            continue;
        }
        if (c == u' ') {
            ++i;
            // With 10 per character and a box of 30, "ab" and three spaces before "cd" gives "ab"
            // and " cd": the second space overflows and is dropped.
            if (used + space > boxWidth && !line.isEmpty()) {
                finish(true); // this space is the break; the rest of its run goes on below
                continue;
            }
            line += u' ';
            used += space;
            open = true;
            continue;
        }
        qsizetype end = i;
        while (end < n && text.at(end) != u' ' && !isBreak(text.at(end)))
            ++end;
        QStringView word = QStringView(text).mid(i, end - i);
        i = end;
        qreal wordWidth = advance(word);
        if (used + wordWidth > boxWidth && !line.isEmpty())
            finish(true);
        // Too wide even for an empty line: cut at the edge, at least one character a line.
        while (wordWidth > boxWidth && line.isEmpty()) {
            // Cutting at grapheme boundaries keeps a base character and its combining marks
            // together.
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word.data(), int(word.size()));
            qsizetype cut = graphemes.toNextBoundary();
            for (qsizetype next = graphemes.toNextBoundary(); next > 0 && next < word.size();
                 next = graphemes.toNextBoundary()) {
                if (advance(word.left(next)) > boxWidth)
                    break;
                cut = next;
            }
            // A lone grapheme wider than the box stays whole and overflows.
            if (cut <= 0 || cut >= word.size())
                break;
            line = word.left(cut).toString();
            finish(true);
            word = word.mid(cut);
            wordWidth = advance(word);
        }
        line += word;
        used += wordWidth;
        open = true;
    }
    if (open)
        finish(false);

    for (WrappedLine& l : lines) {
        // Measured afresh, since the summed piece widths may differ from the whole line's; an
        // overflowing line gets a negative offset when centred or right-aligned.
        l.width = advance(l.text);
        if (alignment & Qt::AlignHCenter)
            l.left = (boxWidth - l.width) / 2;
        else if (alignment & Qt::AlignRight)
            l.left = boxWidth - l.width;
    }
    return lines;
}
