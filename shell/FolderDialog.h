#pragma once
// Our folder dialog: the prompt above a tree of folders from the top of the namespace (home, the
// root file system, mounted volumes), OK and Cancel. Only a real directory can be confirmed.
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFolderDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFolderDialog(const QString& prompt, QWidget* parent = nullptr);

    // The folder of the selected item, empty until the user has picked one.
    QString SelectedPath() const;
    // Selects the item of an absolute path, opening the tree down to it. False when the path
    // lies under none of the top items or a step of it is not in the tree.
    bool SelectPath(const QString& path);
    // A real directory (not a link, not a file, existing now) is selected.
    bool CanConfirm() const;

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* OkButton() const;
    QString Prompt() const;

    static bool IsRealDirectory(const QString& path);

    void accept() override;

private:
    void AddTop(const QString& caption, const QString& path);
    void Populate(QTreeWidgetItem* item);
    void UpdateOk();

    QLabel* m_prompt = nullptr;
    QTreeWidget* m_tree = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

// Test seam: when set, it answers in place of the user and no dialog opens. It gets the prompt
// and returns the confirmed path, or nothing for Cancel. An empty function restores the dialog.
using FolderDialogAnswer = std::function<std::optional<QString>(const QString& prompt)>;
void SetFolderDialogAnswer(FolderDialogAnswer answer);

// Runs the dialog modally over the whole application: the confirmed folder's absolute path, or
// nothing when the user cancelled.
std::optional<QString> BrowseForFolder(const QString& prompt, QWidget* owner = nullptr);
