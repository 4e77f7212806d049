#pragma once
// A list of the items of one shell folder: a special folder of the desktop or a file-system
// folder. Setting the root resolves and fills it synchronously.
#include <QString>
#include <QStringList>
#include <QWidget>

class TShellListView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Root READ Root WRITE setRoot)
    Q_PROPERTY(TViewStyle ViewStyle READ ViewStyle WRITE setViewStyle)
public:
    enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
    Q_ENUM(TViewStyle)

    explicit TShellListView(QWidget* parent = nullptr);
    ~TShellListView() override;

    QString Root() const;
    // Same root (Latin letters compared without case): nothing happens. Otherwise resolves
    // and refills; on failure keeps the old root, folder and items and throws
    // Exception("Error setting path: \"<root>\"").
    void setRoot(const QString& root);
    // Empties the list; the root string and the shown folder stay.
    void Clear();

    TViewStyle ViewStyle() const;
    void setViewStyle(TViewStyle style);

    int ItemCount() const;
    QStringList ItemNames() const; // in display order
    // How many times a folder has been read into the list (tests check nothing is read in vain).
    int FillCount() const;

signals:
    void MouseMove();
};
