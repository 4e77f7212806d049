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
#include "TMemo.h"
#include "TShellListView.h"
#include "Controls.h"

#include <QAccessible>
#include <QTest>
#include <QTimer>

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
    void windowsAreWindowsOrDialogs();
    void pressRunsWhatAClickRuns();
    void memoTextIsReadable();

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

// Windows are windows (or dialogs while modal), never a filler inside nothing.
void AccessibilityTest::windowsAreWindowsOrDialogs()
{
    QCOMPARE(Of(Form1)->role(), QAccessible::Window);
    Form7->Show();
    QCOMPARE(Of(Form7)->role(), QAccessible::Window);
    QAccessible::Role modal = QAccessible::NoRole;
    QTimer::singleShot(0, [&] {
        modal = Of(AboutBox)->role();
        AboutBox->Close();
    });
    AboutBox->ShowModal();
    QCOMPARE(modal, QAccessible::Dialog);
}

// Speed buttons, tabs and picture menu items can be pressed from a screen reader: the press
// runs what a click runs, and the focus stays where it was.
void AccessibilityTest::pressRunsWhatAClickRuns()
{
    auto* list = Form1->findChild<TShellListView*>(QStringLiteral("ShellListView1"));
    QVERIFY(list);
    const auto press = [](const char* name) {
        auto* w = Form1->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(w, name);
        QAccessibleActionInterface* action = Of(w)->actionInterface();
        QVERIFY2(action, name);
        QVERIFY2(action->actionNames().contains(QAccessibleActionInterface::pressAction()), name);
        action->doAction(QAccessibleActionInterface::pressAction());
    };
    list->setFocus();
    // A picture menu: "Вигляд", then its item "Таблиця".
    press("Label4");
    auto* table = Form1->findChild<QWidget*>(QStringLiteral("Image14"));
    QVERIFY(table->isVisible());
    press("Image14");
    QCOMPARE(list->ViewStyle(), TShellListView::vsReport);
    // The tabs, then a speed button of the first one's group.
    auto* autostart = Form1->findChild<TSpeedButton*>(QStringLiteral("SpeedButton26"));
    QVERIFY(autostart);
    press("Label2");
    QVERIFY(!autostart->isVisible());
    press("Label1");
    QVERIFY(autostart->isVisible());
    press("SpeedButton26");
    QCOMPARE(list->Root(), QStringLiteral("rfCommonStartup"));
    QCOMPARE(autostart->focusPolicy(), Qt::NoFocus);
    QVERIFY(list->isAncestorOf(QApplication::focusWidget())); // still the list's (its view of the chosen style)
    // Decoration and plain text have nothing to press.
    QVERIFY(!Of(Form1->findChild<QWidget*>(QStringLiteral("Image3")))->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
}

// The search results are text a screen reader can read, line by line and by selection.
void AccessibilityTest::memoTextIsReadable()
{
    Form7->Show();
    auto* memo = Form7->findChild<TMemo*>(QStringLiteral("Memo1"));
    QVERIFY(memo);
    memo->Clear();
    memo->AppendLine(QStringLiteral("/home/user/звіт.txt"));
    memo->AppendLine(QStringLiteral("/home/user/фото 😀.jpg"));
    QAccessibleInterface* iface = Of(memo);
    QVERIFY(iface);
    QAccessibleTextInterface* text = iface->textInterface();
    QVERIFY(text);
    const QString all = QStringLiteral("/home/user/звіт.txt\n/home/user/фото 😀.jpg");
    QCOMPARE(text->characterCount(), int(all.size()));
    QCOMPARE(text->text(0, text->characterCount()), all);
    QCOMPARE(iface->text(QAccessible::Value), all);
    int start = 0, end = 0;
    QCOMPARE(text->textAtOffset(25, QAccessible::LineBoundary, &start, &end).trimmed(), QStringLiteral("/home/user/фото 😀.jpg"));
    // Choosing text there chooses it in the memo, and back.
    text->setSelection(0, 20, 30);
    QCOMPARE(memo->SelectedText(), all.mid(20, 10));
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 20);
    QCOMPARE(end, 30);
    QCOMPARE(text->cursorPosition(), 30);
    QCOMPARE(int(iface->role()), int(QAccessible::EditableText));
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
