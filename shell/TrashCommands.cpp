// The Trash's commands of the list: its menu, the questions before restoring or deleting, and
// what is said when that cannot be done.
#include "TShellListView.h"

#include "Dialogs.h"
#include "Exception.h"
#include "Plural.h"
#include "Reported.h"
#include "ShellModel.h"
#include "TApplication.h"
#include "TrashOps.h"

#include <QAction>
#include <QMenu>

using namespace Shell;
using ShellView::Reported;

// Each command first turns row numbers into paths and names, then asks its question, acts inside
// Reported, and ends with Refresh, which reads the folder again. Restoring and deleting look up
// the trash places once per batch and match every chosen path against them to get the entry to act
// on. Emptying takes no rows: it concerns the whole Trash and needs it to be the shown folder.
QMenu* TShellListView::CreateFolderMenu(QWidget* parent)
{
    if (m_model->Location().kind != FolderKind::Trash)
        return nullptr;
    auto* menu = new QMenu(parent);
    QAction* empty = menu->addAction(QStringLiteral("Очистити корзину"));
    empty->setObjectName(QStringLiteral("actEmptyTrash"));
    empty->setEnabled(ItemCount() > 0);
    connect(empty, &QAction::triggered, this, &TShellListView::EmptyTheTrash);
    return menu;
}

// «a», «b» and «c»: at most a few names, then how many more.
QString TShellListView::NamesText(const QStringList& names)
{
    // Keeps the question short for a large selection: with 7 names, five are quoted and the text
    // ends in " і ще 2"; with exactly 5 there is no tail.
    constexpr int kShown = 5;
    QStringList quoted;
    for (int i = 0; i < names.size() && i < kShown; ++i)
        quoted << Quoted(names[i]);
    QString text = quoted.join(QStringLiteral(", "));
    if (names.size() > kShown)
        text += QStringLiteral(" і ще %1").arg(names.size() - kShown);
    return text;
}

// Restores item by item, each in its own Reported call, so a failure or a refusal concerns that
// item alone. Rows out of range are skipped, and the list is read again even when nothing was
// restored.
void TShellListView::RestoreFromTrash(const QList<int>& rows)
{
    // Taken before anything moves: the rows stay as they are until the list is read again.
    std::vector<std::pair<QByteArray, Item>> chosen;
    for (int row : rows) {
        if (row >= 0 && row < ItemCount())
            chosen.emplace_back(ItemPath(row), m_model->ItemAt(row));
    }
    const std::vector<TrashPlace> places = TrashPlaces();
    for (const auto& [path, item] : chosen) {
        Reported([&] {
            TrashEntry entry;
            if (!TrashEntryOf(path, places, entry))
                throw Exception(QStringLiteral("Не вдалося відновити %1: його немає в Корзині").arg(Quoted(item.Name())));
            if (entry.original.isEmpty())
                throw Exception(QStringLiteral("Не вдалося відновити %1: невідоме початкове розташування").arg(Quoted(item.Name())));
            CheckRestoreTarget(entry, entry.original); // before asking about a name that is taken there
            QByteArray target = entry.original;
            // A taken name is never overwritten here: a free one in the same folder is offered
            // instead, and the item goes there only if the user agrees.
            if (PathTaken(target)) {
                const QByteArray dir = DirName(target);
                const QByteArray free = FreeName(dir, BaseName(target), item.kind == ItemKind::Folder);
                const QString where = QString::fromUtf8(dir);
                if (free.isEmpty())
                    throw Exception(QStringLiteral("Не вдалося відновити %1: у папці %2 вже є таке ім’я").arg(Quoted(item.Name()), Quoted(where)));
                const QString freeText = QString::fromUtf8(free);
                const int answer = AskQuestion(QStringLiteral("У папці %1 вже є %2.\nВідновити під ім’ям %3?").arg(Quoted(where), Quoted(item.Name()), Quoted(freeText)),
                                               {QStringLiteral("Відновити як %1").arg(Quoted(freeText)), QStringLiteral("Скасувати")});
                // Leaves only the lambda: this item stays in the Trash and the loop goes on to the
                // next.
                if (answer != 0)
                    return;
                target = Join(dir, free);
            }
            RestoreTrashItem(entry, target);
        });
    }
    Refresh();
}

// One question covers the whole batch, and cancelling it leaves both the files and the list
// untouched.
void TShellListView::DeleteFromTrash(const QList<int>& rows)
{
    QStringList names;
    std::vector<QByteArray> paths;
    for (int row : rows) {
        if (row >= 0 && row < ItemCount()) {
            names << m_model->ItemAt(row).Name();
            // Names and paths are added in pairs, so one index serves both below. The path
            // identifies the item; the name is only for messages, since two trashed files may show
            // the same original name.
            paths.push_back(ItemPath(row));
        }
    }
    if (paths.empty())
        return;
    const QString question = names.size() == 1
        ? QStringLiteral("Видалити %1 назавжди?\nЙого не можна буде відновити.").arg(Quoted(names.front()))
        : QStringLiteral("Видалити назавжди %1: %2?\nЇх не можна буде відновити.")
              .arg(platform::Counted(names.size(), QStringLiteral("елемент"), QStringLiteral("елементи"), QStringLiteral("елементів")),
                   NamesText(names));
    if (AskQuestion(question, {QStringLiteral("Видалити назавжди"), QStringLiteral("Скасувати")}, 1) != 0)
        return;
    const std::vector<TrashPlace> places = TrashPlaces();
    for (size_t i = 0; i < paths.size(); ++i) {
        Reported([&] {
            TrashEntry entry;
            if (!TrashEntryOf(paths[i], places, entry))
                throw Exception(QStringLiteral("Не вдалося видалити %1 назавжди: його немає в Корзині").arg(Quoted(names[qsizetype(i)])));
            DeleteTrashItem(entry);
        });
    }
    Refresh();
}

void TShellListView::EmptyTheTrash()
{
    // Checked here as well as in the menu, because the method is public and can be called with
    // another folder shown.
    if (m_model->Location().kind != FolderKind::Trash || ItemCount() == 0)
        return;
    const QString question = QStringLiteral("Видалити назавжди всі елементи Корзини (%1)?\nЇх не можна буде відновити.").arg(ItemCount());
    if (AskQuestion(question, {QStringLiteral("Очистити корзину"), QStringLiteral("Скасувати")}, 1) != 0)
        return;
    Reported([] { EmptyTrash(); });
    // Outside Reported, so the list also shows what is left after a failure partway.
    Refresh();
}
