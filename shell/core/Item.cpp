/*
 * Keeps an item's name and a second string of bytes back to back in one buffer: inside the item
 * when both fit in kInline bytes, otherwise in a malloc block whose pointer takes the place of the
 * text. The setters go through Store, and the two lengths tell the readers where each part lies.
 * m_odd records that the name's bytes are not what its QString would give back. CompareNames
 * orders two items on these bytes, or through NaturalCompare when either name is odd.
 */
#include "ShellNamespace.h"

#include "NaturalSort.h"


#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace Shell {

namespace {

// Lengths are kept in 16 bits, so Store cuts each of the two texts to 65535 bytes.
constexpr qsizetype kMaxLen = std::numeric_limits<quint16>::max();

bool IsAscii(QByteArrayView s)
{
    for (const char c : s) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// Whether fromUtf8 and toUtf8 give these bytes back unchanged.
bool RoundTrips(QByteArrayView raw)
{
    if (IsAscii(raw))
        return true;
    // Bytes that are not UTF-8 decode to U+FFFD: a lone FF comes back as EF BF BD, and the
    // comparison fails.
    const QByteArray back = QString::fromUtf8(raw).toUtf8();
    return back.size() == raw.size() && std::memcmp(back.constData(), raw.data(), size_t(raw.size())) == 0;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Outside the -1, 0 and 1 of a comparison, so it cannot be mistaken for an order.
constexpr int kNotAscii = 2;

// NaturalCompare for two names of ASCII characters only, the usual case, on their bytes;
// kNotAscii when either holds any other character, or one the order skips.
int AsciiNaturalCompare(QByteArrayView a, QByteArrayView b)
{
    const unsigned char* rank = natural::AsciiRanks();
    const qsizetype na = a.size(), nb = b.size();
    const char* pa = a.data();
    const char* pb = b.data();
    qsizetype i = 0, j = 0;
    int zeroBias = 0;
    while (i < na && j < nb) {
        const uchar ca = uchar(pa[i]), cb = uchar(pb[j]);
        if (ca >= 0x80 || cb >= 0x80)
            return kNotAscii;
        const uchar ra = rank[ca], rb = rank[cb];
        if (!ra || !rb)
            return kNotAscii;
        // Numbers compare by value without being converted, so a long one cannot overflow: past
        // the zeros the longer run of digits is larger, and runs of one length compare as bytes.
        // In a2 and a10 the runs are 1 and 2 digits long, so a2 comes first.
        if (ra == natural::kDigit && rb == natural::kDigit) {
            qsizetype za = i, zb = j;
            while (za < na && pa[za] == '0')
                ++za;
            while (zb < nb && pb[zb] == '0')
                ++zb;
            qsizetype ea = za, eb = zb;
            while (ea < na && IsDigit(pa[ea]))
                ++ea;
            while (eb < nb && IsDigit(pb[eb]))
                ++eb;
            if (ea - za != eb - zb)
                return ea - za < eb - zb ? -1 : 1;
            if (const int c = std::memcmp(pa + za, pb + zb, size_t(ea - za)))
                return c < 0 ? -1 : 1;
            // Only the first pair of equal numbers with different zeros is remembered, and it
            // counts only if nothing later differs: a1 comes before a01, yet a01x2 before a1x3.
            if (!zeroBias && za - i != zb - j)
                zeroBias = za - i < zb - j ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        if (ra != rb)
            return ra < rb ? -1 : 1;
        ++i;
        ++j;
    }
    // The rest of the longer one decides by its length alone, unless all of it could be skipped.
    if (i < na || j < nb) {
        const char* rest = i < na ? pa + i : pb + j;
        const qsizetype left = i < na ? na - i : nb - j;
        for (qsizetype k = 0; k < left; ++k) {
            if (uchar(rest[k]) >= 0x80 || !rank[uchar(rest[k])])
                return kNotAscii;
        }
        return i < na ? 1 : -1;
    }
    if (zeroBias)
        return zeroBias;
    // Only different bytes of one rank can still decide here; without this step two different
    // names could compare as equal.
    const int c = std::memcmp(pa, pb, size_t(std::min(na, nb)));
    if (c)
        return c < 0 ? -1 : 1;
    return na == nb ? 0 : na < nb ? -1 : 1;
}

} // namespace

Item::Item(const Item& other)
    : size(other.size), mtime(other.mtime), detail(other.detail), type(other.type), kind(other.kind), flags(other.flags)
{
    Store(other.NameBytes(), QByteArrayView(other.Text() + other.m_nameLen, other.m_bytesLen));
    m_odd = other.m_odd;
}

Item::Item(Item&& other) noexcept
    : size(other.size), mtime(other.mtime), detail(other.detail), type(other.type), kind(other.kind), flags(other.flags),
      m_nameLen(other.m_nameLen), m_bytesLen(other.m_bytesLen), m_odd(other.m_odd)
{
    // The whole buffer goes over, since it holds either the text or the pointer to the block.
    std::memcpy(m_text, other.m_text, kInline);
    other.m_nameLen = other.m_bytesLen = 0; // the heap block, if any, is ours now
}

Item& Item::operator=(const Item& other)
{
    // The copy is made first, so running out of memory throws before this item has changed.
    if (this != &other)
        *this = Item(other);
    return *this;
}

Item& Item::operator=(Item&& other) noexcept
{
    if (this == &other)
        return *this;
    Free();
    size = other.size;
    mtime = other.mtime;
    detail = other.detail;
    type = other.type;
    kind = other.kind;
    flags = other.flags;
    m_nameLen = other.m_nameLen;
    m_bytesLen = other.m_bytesLen;
    m_odd = other.m_odd;
    std::memcpy(m_text, other.m_text, kInline);
    other.m_nameLen = other.m_bytesLen = 0;
    return *this;
}

const char* Item::Text() const
{
    if (!OnHeap())
        return m_text;
    const char* p;
    std::memcpy(&p, m_text, sizeof p);
    return p;
}

void Item::Free()
{
    if (OnHeap()) {
        char* p;
        std::memcpy(&p, m_text, sizeof p);
        std::free(p);
    }
    m_nameLen = m_bytesLen = 0;
}

void Item::Store(QByteArrayView name, QByteArrayView bytes)
{
    // Either may point into our own text: copy before letting go of it.
    const qsizetype nl = std::min(name.size(), kMaxLen), bl = std::min(bytes.size(), kMaxLen);
    // The new text is complete before Free runs, so a failed malloc also leaves the item as it
    // was.
    char* block = nullptr;
    char local[kInline];
    char* dst = local;
    if (nl + bl > kInline) {
        block = static_cast<char*>(std::malloc(size_t(nl + bl)));
        if (!block)
            throw std::bad_alloc();
        dst = block;
    }
    if (nl)
        std::memcpy(dst, name.data(), size_t(nl));
    if (bl)
        std::memcpy(dst + nl, bytes.data(), size_t(bl));
    Free();
    m_nameLen = quint16(nl);
    m_bytesLen = quint16(bl);
    if (block)
        std::memcpy(m_text, &block, sizeof block);
    else
        std::memcpy(m_text, local, size_t(nl + bl));
}

QString Item::Name() const { return QString::fromUtf8(Text(), m_nameLen); }

// The second text if there is one, otherwise the bytes of an odd name, which Name cannot give
// back; empty for an ordinary name.
QByteArray Item::Bytes() const
{
    if (m_bytesLen)
        return QByteArray(Text() + m_nameLen, m_bytesLen);
    return m_odd ? QByteArray(Text(), m_nameLen) : QByteArray();
}

QByteArray Item::RawName() const
{
    return m_bytesLen ? QByteArray(Text() + m_nameLen, m_bytesLen) : QByteArray(Text(), m_nameLen);
}

void Item::SetName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    Store(utf8, QByteArrayView(Text() + m_nameLen, m_bytesLen));
    m_odd = 0;
}

void Item::SetRawName(QByteArrayView raw)
{
    Store(raw, QByteArrayView(Text() + m_nameLen, m_bytesLen));
    m_odd = RoundTrips(raw) ? 0 : 1;
}

void Item::SetBytes(QByteArrayView bytes) { Store(NameBytes(), bytes); }

int CompareNames(const Item& a, const Item& b)
{
    if (a.m_odd || b.m_odd) {
        // As shown; names shown alike by their bytes.
        if (const int r = NaturalCompare(a.Name(), b.Name()))
            return r;
        const QByteArrayView x = a.NameBytes(), y = b.NameBytes();
        if (const int c = std::memcmp(x.data(), y.data(), size_t(std::min(x.size(), y.size()))))
            return c < 0 ? -1 : 1;
        return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
    }
    const QByteArrayView x = a.NameBytes(), y = b.NameBytes();
    const qsizetype n = std::min(x.size(), y.size());
    qsizetype k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 8 <= n; k += 8) {
            std::uint64_t p, q;
            std::memcpy(&p, x.data() + k, 8);
            std::memcpy(&q, y.data() + k, 8);
            // The first byte in memory is the lowest here, so the lowest differing bit lies in the
            // first differing byte: bit 19 gives 19 / 8 = 2, and k moves on by 2.
            if (p != q) {
                k += qsizetype(std::countr_zero(p ^ q)) / 8;
                break;
            }
        }
    }
    while (k < n && x[k] == y[k])
        ++k;
    if (k == x.size() && k == y.size())
        return 0;
    // What both share decides nothing: start at the first difference, moved back to the start of
    // its character and of the number it is in.
    const QByteArrayView longer = k < x.size() ? x : y;
    while (k > 0 && (uchar(longer[k]) & 0xC0) == 0x80)
        --k;
    // a12 and a1b first differ at 2, where only '2' would meet 'b'; from 1 on, 12 is compared with
    // 1.
    while (k > 0 && IsDigit(x[k - 1]))
        --k;
    if (const int r = AsciiNaturalCompare(x.sliced(k), y.sliced(k)); r != kNotAscii)
        return r;
    return NaturalCompareUtf8(x.sliced(k), y.sliced(k));
}

} // namespace Shell
static_assert(sizeof(Shell::Item) == 64, "an item stays one cache line");
