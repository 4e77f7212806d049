// What a screen reader is told: every element a user sees has a name and a fitting role, and
// pictures that are only decoration have no name.
#include "Controls.h"
#include "Program.h"
#include "TApplication.h"
#include "TShellListView.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit7.h"

#include <QAccessible>
#include <QTest>

namespace {

QAccessibleInterface* Of(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

// Every shown element of a window, depth first, with what it is called.
struct Seen {
    QString object;
    QAccessible::Role role;
    QString name;
};

void Collect(QAccessibleInterface* iface, QList<Seen>& out)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* c = iface->child(i);
        if (!c || c->state().invisible)
            continue;
        out.push_back({c->object() ? c->object()->objectName() : QString(), c->role(), c->text(QAccessible::Name)});
        Collect(c, out);
    }
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        program = std::make_unique<ProgramFixture>();
        ShowAndExpose(Form1);
    }
    void cleanup() { program.reset(); }

    void everyShownElementIsNamed();
    void rolesAndNamesOfTheMainWindow_data();
    void rolesAndNamesOfTheMainWindow();

private:
    std::unique_ptr<ProgramFixture> program;
};

void AccessibilityTest::everyShownElementIsNamed()
{
    Form7->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form7));
    AboutBox->Show();
    AboutBox1->Show();
    struct Window {
        TForm* form;
        QString name;
    };
    const Window windows[] = {{Form1, QStringLiteral("Кварлет (основні середовища Windows XP)")},
                              {Form7, QStringLiteral("Вікно пошуку")},
                              {AboutBox, QStringLiteral("Про програму")},
                              {AboutBox1, QStringLiteral("Призначення програми")}};
    for (const Window& w : windows) {
        QAccessibleInterface* top = Of(w.form);
        QVERIFY(top);
        QCOMPARE(top->text(QAccessible::Name), w.name);
        QList<Seen> seen;
        Collect(top, seen);
        QVERIFY(seen.size() > 3);
        int pictures = 0;
        for (const Seen& s : seen) {
            const QString what = w.form->objectName() + QLatin1Char('.') + s.object;
            if (s.role == QAccessible::Graphic) {
                ++pictures;
                QVERIFY2(s.name.isEmpty(), qPrintable(what + QStringLiteral(": a decoration with a name")));
                continue;
            }
            QVERIFY2(s.role != QAccessible::CheckBox, qPrintable(what + QStringLiteral(": a check box")));
            if (s.role == QAccessible::ScrollBar || s.role == QAccessible::Client || s.role == QAccessible::Grouping
                || s.role == QAccessible::ListItem || s.role == QAccessible::Cell || s.role == QAccessible::ColumnHeader
                || s.role == QAccessible::RowHeader || s.role == QAccessible::Row)
                continue; // parts of a control, named by Qt or by their content
            QVERIFY2(!s.name.trimmed().isEmpty(),
                     qPrintable(what + QStringLiteral(": no name, role %1").arg(int(s.role))));
        }
        QVERIFY2(pictures > 0, qPrintable(w.form->objectName())); // the skin is there, unnamed
    }
    AboutBox->Close();
    AboutBox1->Close();
}

void AccessibilityTest::rolesAndNamesOfTheMainWindow_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    const auto row = [](const char* element, QAccessible::Role role, const char* name) {
        QTest::newRow(element) << QString::fromLatin1(element) << int(role) << QString::fromUtf8(name);
    };
    row("Label1", QAccessible::PageTab, "Система");
    row("Label2", QAccessible::PageTab, "Довкілля");
    row("Label3", QAccessible::MenuItem, "Файл");
    row("Label5", QAccessible::MenuItem, "Про програму");
    row("Image12", QAccessible::MenuItem, "Список");
    row("Image23", QAccessible::PushButton, "Згорнути");
    row("Image24", QAccessible::PushButton, "Закрити програму");
    row("Image3", QAccessible::Graphic, "");
    row("SpeedButton1", QAccessible::PushButton, "Пощук файлів");
    row("SpeedButton26", QAccessible::PushButton, "Автозапуск");
    row("Edit1", QAccessible::EditableText, "Шлях");
    row("Label7", QAccessible::StaticText, "");
}

void AccessibilityTest::rolesAndNamesOfTheMainWindow()
{
    QFETCH(QString, element);
    QFETCH(int, role);
    QFETCH(QString, name);
    auto* w = Form1->findChild<QWidget*>(element);
    QVERIFY(w);
    QAccessibleInterface* iface = Of(w);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
    if (element == QLatin1String("Label7")) { // the date line reads what it shows
        QTRY_VERIFY(!w->property("text").toString().isEmpty());
        QCOMPARE(iface->text(QAccessible::Name), w->property("text").toString().simplified());
        return;
    }
    QCOMPARE(iface->text(QAccessible::Name), name);
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
