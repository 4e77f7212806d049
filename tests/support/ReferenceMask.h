#pragma once
// A plain reference for the name mask rules, written for clarity and not for speed: a table of
// "this much of the name against this much of the mask". The tests and the fuzz target compare
// platform::MatchesMask against it.
//   - both valid UTF-8: compared by characters, case folded; otherwise by bytes with the Latin
//     letters folded
//   - "*" any run (also empty), "?" exactly one unit, everything else itself
//   - a mask ending in ".*" also matches as the mask without those two characters
//   - a mask ending in "." matches names without any dot, as the mask without that dot
#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace refmask {

inline bool ValidUtf8(const QByteArray& s)
{
    // QString round trip: decoding replaces anything invalid, so only valid input comes back.
    // Surrogate code points encoded in UTF-8 are invalid too and come back changed.
    return QString::fromUtf8(s).toUtf8() == s;
}

inline std::vector<char32_t> Units(const QByteArray& s, bool text)
{
    std::vector<char32_t> out;
    if (text) {
        for (char32_t c : QString::fromUtf8(s).toUcs4()) {
            if (c < 0x80)
                out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
            else
                out.push_back(QChar::toCaseFolded(c));
        }
    } else {
        for (char c : s) {
            const unsigned char b = static_cast<unsigned char>(c);
            out.push_back(b >= 'A' && b <= 'Z' ? b + 32 : b);
        }
    }
    return out;
}

inline bool Glob(const std::vector<char32_t>& n, const std::vector<char32_t>& p)
{
    // m[i][j]: the first i units of the name match the first j units of the mask.
    std::vector<std::vector<bool>> m(n.size() + 1, std::vector<bool>(p.size() + 1, false));
    m[0][0] = true;
    for (std::size_t j = 1; j <= p.size(); ++j)
        m[0][j] = m[0][j - 1] && p[j - 1] == U'*';
    for (std::size_t i = 1; i <= n.size(); ++i) {
        for (std::size_t j = 1; j <= p.size(); ++j) {
            if (p[j - 1] == U'*')
                m[i][j] = m[i][j - 1] || m[i - 1][j];
            else
                m[i][j] = m[i - 1][j - 1] && (p[j - 1] == U'?' || p[j - 1] == n[i - 1]);
        }
    }
    return m[n.size()][p.size()];
}

inline bool Matches(const QByteArray& name, const QByteArray& mask)
{
    const bool text = ValidUtf8(name) && ValidUtf8(mask);
    const std::vector<char32_t> n = Units(name, text);
    std::vector<char32_t> p = Units(mask, text);
    const std::size_t k = p.size();
    if (k >= 2 && p[k - 2] == U'.' && p[k - 1] == U'*') {
        if (Glob(n, p))
            return true;
        p.resize(k - 2);
        return Glob(n, p);
    }
    if (k >= 1 && p[k - 1] == U'.') {
        for (char32_t c : n) {
            if (c == U'.')
                return false;
        }
        p.resize(k - 1);
        return Glob(n, p);
    }
    return Glob(n, p);
}

} // namespace refmask
