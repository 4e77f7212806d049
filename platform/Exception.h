#pragma once
// Errors that end a running command. Handlers catch them at their own top (Guarded) and hand
// them to the application's exception box; they never cross Qt's event dispatch.
#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The I/O error of a failed file operation, carrying the system's error code.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int ErrorCode() const noexcept { return m_code; }
    static QString TextFor(int code);

private:
    int m_code;
};
