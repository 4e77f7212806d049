#pragma once
// The user's long time format (hours, separator, minutes, seconds, optional AM/PM designator)
// and the clock that the program reads the current time from.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <functional>

namespace platform {

struct LongTimeFormat {
    bool leadingZero = false;     // hours written in two digits
    bool twelveHour = false;      // hours 1..12 with a designator
    QString separator = QStringLiteral(":");
    QString amText;
    QString pmText;
    bool designatorFirst = false; // designator before the time rather than after it

    bool operator==(const LongTimeFormat&) const = default;

    // Reads a Qt time pattern ("h:mm:ss AP", "HH.mm.ss", "AP h:mm:ss"...). When the long pattern
    // writes words rather than a separator after the hours, fallbackPattern (the locale's short
    // format) gives the separator, and failing that ":".
    static LongTimeFormat FromPattern(const QString& pattern, const QString& am, const QString& pm,
                                      const QString& fallbackPattern = {});
    static LongTimeFormat FromLocale(const QLocale& locale);

    // "9:05:07", "09:05:07", "9:05:07 PM", "PM 9:05:07".
    QString Format(const QTime& time) const;
};

// The format of the user's locale, built on first use; reload it when the locale changes.
const LongTimeFormat& UserLongTimeFormat();
void ReloadUserLongTimeFormat();

// The current local date and time, read without a QDateTime (the clock and the date line ask
// every second); tests fix it through TestSeams.h.
struct LocalTime {
    QDate date;
    QTime time;
};
LocalTime NowLocal();

} // namespace platform
