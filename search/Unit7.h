#pragma once
// The search window: a name mask and a start folder, the folder picker, the tree search and its
// result list with the count line.
#include "Controls.h"
#include "TForm.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace Ui {
class TForm7;
}
class TMemo;
class TShellListView;

class TForm7 : public TForm {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);
    ~TForm7() override;

    // The list view that shows the folder of each file found (the main window's).
    void SetResultList(TShellListView* list);
    // Empties the result list, the start folder and the count line, for a new search.
    void ClearResults();

signals:
    // A search ran to its end (with or without files found).
    void SearchFinished();

public slots:
    void SpeedButton1Click();
    void Button2Click();
    void Edit2Click();
    void Edit1MouseMove();
    void Edit2MouseMove();
    void Memo1MouseMove();
    void Button1Click();

private:
    // The window's elements by their names (ui->Memo1, ui->Edit2, ...).
    std::unique_ptr<Ui::TForm7> ui;
    TShellListView* m_list = nullptr;
};

extern TForm7* Form7;

// The state of the running search.
extern QString SearchMask; // as typed in the mask field
extern QString SearchDir;  // the start folder as typed, then the folder being scanned, ending in "/"
extern qint32 FoundCount;

// Walks the tree under the current directory: every matching file becomes a line of the result
// list (memo), and the list view is pointed at its folder. Raises EInOutError when a change of
// directory fails; the current directory then stays where the walk was.
void SearchTree(TMemo* memo, TShellListView* view);

// A found file's path as one line of the result list. A name may hold any character but "/":
// line breaks and other control characters are shown by visible stand-ins ("<LF>" for a line
// feed, "<TAB>", "<U+202E>"), so that every match takes exactly one line.
QString ResultLine(const QString& path);

// The folder dialog with the prompt: the confirmed folder, or "" when cancelled.
QString SelectFolder(const QString& prompt);
