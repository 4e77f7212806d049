#include "LocaleTime.h"
#include "TestSeams.h"

#include <QVarLengthArray>

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

namespace platform {

namespace {

struct Token {
    QChar field;  // 'h', 'm', 's', 'z', 't', 'a'; null for literal text
    QString text; // the field as written, or the literal with quotes removed
};

bool IsFieldLetter(QChar c)
{
    return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u'z' || c == u't' || c == u'a'
           || c == u'A';
}

// Splits a Qt time pattern into fields and literal text.
std::vector<Token> Tokenize(const QString& pattern)
{
    std::vector<Token> tokens;
    auto literal = [&tokens](const QString& s) {
        if (!tokens.empty() && tokens.back().field.isNull())
            tokens.back().text += s;
        else
            tokens.push_back({QChar(), s});
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                literal(QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString quoted;
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == u'\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                        quoted += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += pattern[i++];
            }
            literal(quoted);
            continue;
        }
        if (!IsFieldLetter(c)) {
            literal(QString(c));
            ++i;
            continue;
        }
        if (c == u'a' || c == u'A') {
            // "a", "A", "ap", "AP" are one designator field
            qsizetype n = 1;
            if (i + 1 < pattern.size() && (pattern[i + 1] == u'p' || pattern[i + 1] == u'P'))
                n = 2;
            tokens.push_back({QChar(u'a'), pattern.mid(i, n)});
            i += n;
            continue;
        }
        qsizetype j = i;
        while (j < pattern.size() && pattern[j] == c)
            ++j;
        tokens.push_back({c == u'H' ? QChar(u'h') : c, pattern.mid(i, j - i)});
        i = j;
    }
    return tokens;
}

bool HasLetter(const QString& s)
{
    for (QChar c : s)
        if (c.isLetter())
            return true;
    return false;
}

// The literal between the hours field and the field after it, if it is a usable separator.
std::optional<QString> SeparatorAfterHours(const std::vector<Token>& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].field != u'h')
            continue;
        if (i + 2 < tokens.size() && tokens[i + 1].field.isNull()) {
            const QString& sep = tokens[i + 1].text;
            if (!sep.isEmpty() && !HasLetter(sep))
                return sep;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<LongTimeFormat> g_user;
NowSource g_now;

} // namespace

LongTimeFormat LongTimeFormat::FromPattern(const QString& pattern, const QString& am, const QString& pm,
                                           const QString& fallbackPattern)
{
    LongTimeFormat f;
    f.amText = am;
    f.pmText = pm;
    const std::vector<Token> tokens = Tokenize(pattern);
    qsizetype hourAt = -1;
    qsizetype designatorAt = -1;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].field == u'h' && hourAt < 0) {
            hourAt = qsizetype(i);
            f.leadingZero = tokens[i].text.size() >= 2;
        } else if (tokens[i].field == u'a' && designatorAt < 0) {
            designatorAt = qsizetype(i);
        }
    }
    f.twelveHour = designatorAt >= 0;
    f.designatorFirst = f.twelveHour && hourAt >= 0 && designatorAt < hourAt;

    if (auto sep = SeparatorAfterHours(tokens))
        f.separator = *sep;
    else if (auto fallback = SeparatorAfterHours(Tokenize(fallbackPattern)))
        f.separator = *fallback;
    else
        f.separator = QStringLiteral(":");
    return f;
}

LongTimeFormat LongTimeFormat::FromLocale(const QLocale& locale)
{
    return FromPattern(locale.timeFormat(QLocale::LongFormat), locale.amText(), locale.pmText(),
                       locale.timeFormat(QLocale::ShortFormat));
}

QString LongTimeFormat::Format(const QTime& time) const
{
    int hour = time.hour();
    if (twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    // Digit by digit into one buffer: the clock formats a time every second, and general number
    // formatting costs many times this.
    const QString& designator = time.hour() < 12 ? amText : pmText;
    QVarLengthArray<QChar, 48> out;
    auto text = [&out](const QString& s) { out.append(s.constData(), s.size()); };
    auto twoDigits = [&out](int v) {
        out.append(QChar(u'0' + v / 10));
        out.append(QChar(u'0' + v % 10));
    };
    if (twelveHour && designatorFirst) {
        text(designator);
        out.append(QChar(u' '));
    }
    if (leadingZero || hour >= 10)
        twoDigits(hour);
    else
        out.append(QChar(u'0' + hour));
    text(separator);
    twoDigits(time.minute());
    text(separator);
    twoDigits(time.second());
    if (twelveHour && !designatorFirst) {
        out.append(QChar(u' '));
        text(designator);
    }
    return QString(out.constData(), out.size());
}

// The default locale is the system's unless something sets another; reading it (rather than
// QLocale::system(), which Qt reads once at start on this platform) lets a changed default take
// effect on the next locale-change notice.
const LongTimeFormat& UserLongTimeFormat()
{
    if (!g_user)
        g_user = LongTimeFormat::FromLocale(QLocale());
    return *g_user;
}

void ReloadUserLongTimeFormat() { g_user = LongTimeFormat::FromLocale(QLocale()); }

LocalTime NowLocal()
{
    if (g_now) {
        const QDateTime t = g_now();
        return {t.date(), t.time()};
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Two readings in the same second (the clock and the date line tick together) share one
    // conversion; the zone is looked at again for every new second, so a changed one shows at once.
    thread_local time_t lastSecond = -1;
    thread_local tm local{};
    if (now.tv_sec != lastSecond) {
        tzset();
        if (!localtime_r(&now.tv_sec, &local)) {
            const QDateTime t = QDateTime::currentDateTime();
            return {t.date(), t.time()};
        }
        lastSecond = now.tv_sec;
    }
    return {QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
            QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), int(now.tv_nsec / 1000000))};
}

void SetNowSource(NowSource source) { g_now = std::move(source); }

} // namespace platform
