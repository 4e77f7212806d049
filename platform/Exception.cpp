/*
 * Turns an I/O error code into an exception whose message is a fixed English phrase for seven
 * codes and a numbered text for the rest.
 */
#include "Exception.h"

EInOutError::EInOutError(int code) : Exception(TextFor(code)), m_code(code) {}

QString EInOutError::TextFor(int code)
{
    switch (code) {
    case 2: return QStringLiteral("File not found");
    case 3: return QStringLiteral("Invalid filename");
    case 4: return QStringLiteral("Too many open files");
    case 5: return QStringLiteral("File access denied");
    case 100: return QStringLiteral("Read beyond end of file");
    case 101: return QStringLiteral("Disk full");
    case 106: return QStringLiteral("Invalid numeric input");
    // Code 32, for example, gives "I/O error 32".
    default: return QStringLiteral("I/O error %1").arg(code);
    }
}
