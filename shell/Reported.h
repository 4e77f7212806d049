#pragma once
// What the list's commands do with an error: the program's exception box, and the list goes on.
#include "Dialogs.h"
#include "Exception.h"
#include "TApplication.h"

#include <QString>
#include <exception>

namespace ShellView {

inline void Report(const QString& message)
{
    if (Application)
        Application->ShowException(Exception(message));
    else
        ShowErrorBox(ExceptionBoxText(message));
}

template <class F>
void Reported(F&& body)
{
    try {
        body();
    } catch (const Exception& e) {
        Report(e.Message());
    } catch (const std::exception& e) {
        Report(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace ShellView
