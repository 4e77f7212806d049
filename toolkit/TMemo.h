#pragma once
#include <QPlainTextEdit>
#include <QStringList>

// A multi-line text; the program appends whole lines to it.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    void AppendLine(const QString& line);
    void Clear();
    int LineCount() const;
    QStringList Lines() const;

signals:
    void MouseMove();

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
};
