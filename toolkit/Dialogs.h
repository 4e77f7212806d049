#pragma once
// The program's three kinds of boxes. A hook lets tests answer them without a modal loop.
#include <QString>
#include <QStringList>
#include <functional>

enum class TMsgKind { Information, Plain, Error };

struct TMsgRecord {
    TMsgKind kind;
    QString caption;
    QString text; // as the program gives it, carriage returns kept
};

using TMsgHook = std::function<void(const TMsgRecord&)>;

// Replaces the modal box with a call of the hook; an empty hook shows real boxes again.
void SetMessageHook(TMsgHook hook);

// Information dialog: caption "Information", information icon, one OK.
void ShowInformation(const QString& text);
// Plain message box: the application title as caption, no icon, one OK.
void ShowPlainMessage(const QString& text);
// Error box: the application title as caption, error icon, one OK; the text as given.
void ShowErrorBox(const QString& text);

// The exception box's text: a full stop is added unless the last character sorts at or before ".".
QString ExceptionBoxText(const QString& message);

// A question: the application title as caption, question icon, the buttons given (the first is
// the default unless another is named, the last answers Escape and the window's close button).
// Gives the index of the button chosen. A hook lets tests answer.
struct TAskRecord {
    QString caption;
    QString text;
    QStringList buttons;
    int defaultButton = 0;
};
using TAskHook = std::function<int(const TAskRecord&)>;
void SetAskHook(TAskHook hook);
int AskQuestion(const QString& text, const QStringList& buttons, int defaultButton = 0);
