// The mount table escapes blanks, tabs, newlines and backslashes as three octal digits. Decoding
// never grows a field, and decodes exactly what the kernel's escaping makes of any bytes.
#include "ShellNamespace.h"

#include <cstdio>
#include <cstdlib>

namespace {

QByteArray Escape(const QByteArray& raw)
{
    QByteArray out;
    for (char c : raw) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", unsigned(static_cast<unsigned char>(c)));
            out += octal;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    if (Shell::UnescapeMountField(raw).size() > raw.size())
        std::abort();
    if (Shell::UnescapeMountField(Escape(raw)) != raw)
        std::abort();
    return 0;
}
