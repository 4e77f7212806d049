#include "Unit7.h"

#include "Dialogs.h"
#include "Exception.h"
#include "FolderDialog.h"
#include "Files.h"
#include "TApplication.h"
#include "TMemo.h"
#include "TShellListView.h"
#include "Unit1.h"
#include "ui_Unit1.h"
#include "ui_Unit7.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>

#include <vector>

TForm7* Form7 = nullptr;

QString SearchMask;
QString SearchDir;
qint32 FoundCount = 0;

namespace {

void ChangeDir(const QByteArray& path)
{
    if (const int code = platform::SetCurrentDir(path))
        throw EInOutError(code);
}

// No window repaints while the walk runs, so the list view need only read the folder it names
// when the walk is over. Uses the list view's update hold where it offers one.
template <class View>
class ListViewHold {
public:
    explicit ListViewHold(View* view) : m_view(view)
    {
        if constexpr (requires(View* v) { v->BeginUpdate(); })
            m_view->BeginUpdate();
    }
    ~ListViewHold()
    {
        if constexpr (requires(View* v) { v->EndUpdate(); })
            m_view->EndUpdate();
    }
    ListViewHold(const ListViewHold&) = delete;
    ListViewHold& operator=(const ListViewHold&) = delete;

private:
    View* m_view;
};

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

void SearchTree()
{
    TMemo* memo = Form7->ui->Memo1;
    TShellListView* view = Form1->ui->ShellListView1;
    const QByteArray mask = QFile::encodeName(SearchMask);

    // One folder scan per open level, kept on the heap: the depth of the tree costs no stack.
    std::vector<platform::FindScan> levels;
    std::vector<QString> dirs; // each level's own path, for a folder whose path can no longer be asked

    auto scanHere = [&](const QByteArray& enteredName) {
        int error = 0;
        const QByteArray here = platform::GetCurrentDir(&error);
        if (error == 0)
            SearchDir = QFile::decodeName(here);
        else // gone since we entered it: it had the path we took to get in
            SearchDir = (dirs.empty() ? SearchDir : dirs.back()) + QFile::decodeName(enteredName);
        if (!SearchDir.endsWith(QLatin1Char('/')))
            SearchDir += QLatin1Char('/');
        dirs.push_back(SearchDir);

        platform::FindScan files(mask, platform::faArchive, 0x3F);
        platform::FindEntry e;
        int rootable = -1; // the list view takes text: a name that is not text cannot be its root
        while (files.Next(e)) {
            if (e.attr & ~0x3Fu)
                continue;
            memo->AppendLine(SearchDir + QFile::decodeName(e.name));
            if (rootable < 0)
                rootable = error == 0 && QFile::encodeName(QFile::decodeName(here)) == here;
            if (rootable)
                view->setRoot(SearchDir);
            ++FoundCount;
        }
        levels.emplace_back("*", platform::faDirectory, platform::faDirectory);
    };

    scanHere(QByteArray());
    platform::FindEntry e;
    while (!levels.empty()) {
        if (!levels.back().Next(e)) {
            levels.pop_back();
            dirs.pop_back();
            if (!levels.empty())
                ChangeDir("..");
            continue;
        }
        if (e.attr & ~std::uint32_t(platform::faDirectory))
            continue;
        if (e.name.startsWith('.'))
            continue;
        ChangeDir(e.name);
        scanHere(e.name);
    }
}

QString SelectFolder(const QString& prompt)
{
    const std::optional<QString> chosen = BrowseForFolder(prompt, Application ? Application->MainForm() : nullptr);
    if (!chosen)
        return QString();
    QString path = *chosen;
    // A bare Windows drive names its root.
    if (path.size() == 2 && path[1] == QLatin1Char(':') && path[0].isLetter() && path[0].unicode() < 0x80)
        path += QLatin1Char('\\');
    return path;
}

TForm7::TForm7(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TForm7>())
{
    ui->setupUi(this);
    FinishLayout();
}

TForm7::~TForm7() = default;

void TForm7::SpeedButton1Click()
{
    Guarded([this] {
        const QString mask = ui->Edit1->text();
        const QString dir = ui->Edit2->text();
        if (mask.isEmpty() && dir.isEmpty()) {
            ShowInformation(QStringLiteral("Задайте параметри пошуку:\r\rПерше поле:   Введіть імя або розширення "
                                           "файла пошуку\rДруге поле:   Задайте шлях пошуку файлів."));
            return;
        }
        if (mask.isEmpty()) {
            ShowInformation(QStringLiteral("Введіть імя або розширення файла пошуку."));
            return;
        }
        if (dir.isEmpty()) {
            ShowInformation(QStringLiteral("Задайте шлях пошуку файлів."));
            return;
        }
        ui->Memo1->Clear();
        Form1->ui->ShellListView1->Clear();
        ui->Label4->setCaption(QString());
        SearchMask = mask;
        SearchDir = dir;
        FoundCount = 0;
        {
            WaitCursor busy;
            ListViewHold hold(Form1->ui->ShellListView1);
            ChangeDir(QFile::encodeName(SearchDir));
            SearchTree();
        }
        if (FoundCount == 0)
            ShowPlainMessage(QStringLiteral("Файлів, які б відповідали критеріям пошуку немає.\rСпробуйте змінити "
                                            "параметри пошуку."));
        else
            ui->Label4->setCaption(QStringLiteral("Знайдено файлів: ") + QString::number(FoundCount));
        ShowGroup(TGroup::Environment);
        Form1->ui->SpeedButton2->setEnabled(true);
        Form1->ui->SpeedButton2->setFontColor(Qt::red);
        ui->Label2->setEnabled(false);
    });
}

void TForm7::Button2Click()
{
    Guarded([this] {
        const QString path = SelectFolder(QStringLiteral("Выберіть папку"));
        if (!path.isEmpty())
            ui->Edit2->setText(path);
        ui->SpeedButton1->setEnabled(true);
    });
}

void TForm7::Edit2Click() { ui->SpeedButton1->setEnabled(true); }

namespace {
void FocusOnMove(QWidget* w)
{
    if (!w->window()->isActiveWindow())
        w->window()->activateWindow();
    w->setFocus(Qt::MouseFocusReason);
}
} // namespace

void TForm7::Edit1MouseMove() { FocusOnMove(ui->Edit1); }
void TForm7::Edit2MouseMove() { FocusOnMove(ui->Edit2); }
void TForm7::Memo1MouseMove() { FocusOnMove(ui->Memo1); }

void TForm7::Button1Click() { Close(); }
