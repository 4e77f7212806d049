// Outside text is plain text wherever it is shown. Each carrier of outside text (a file name, a
// launcher's Name=, an application's Comment=, a Trash info file's Path) is shown in each place
// that takes it (the list's tooltips in both views, the properties window), and the toolkit's
// places (tooltips, "what's this", labels, message boxes, questions) get the same texts: markup
// with an <img> of a FIFO (relative, as a file name can only name one, and absolute) and of
// /dev/zero. Taken as rich text, the FIFO blocks the program for good and /dev/zero eats its
// memory: a thread here sees every opening of the FIFOs and lets the reader go at once, and the
// memory is capped for the /dev/zero rows, so a fault fails the test instead of hanging it.
#include "Dialogs.h"
#include "FakeDesktop.h"
#include "PlainText.h"
#include "TShellListView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QTextDocumentFragment>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QWhatsThis>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

static FakeDesktop desktop; // before GLib or Qt read the environment

namespace {

QByteArray Bytes(const QString& s) { return QFile::encodeName(s); }

const QString kLong = QStringLiteral(" і ще дуже довгий хвіст назви, щоб вона ніде не вміщалася цілою ") + QString(60, u'ж');

// The FIFOs the markup names, and the folder that is current (a relative src is looked up there).
struct Fifos {
    QString dir = desktop.Path(QStringLiteral("cwd"));
    QString absolute = desktop.Path(QStringLiteral("cwd/afifo"));
    Fifos()
    {
        QDir().mkpath(dir);
        ::mkfifo(Bytes(dir + QStringLiteral("/fifo")).constData(), 0644);
        ::mkfifo(Bytes(absolute).constData(), 0644);
        // An application whose comment carries markup, made before GIO first reads the menus.
        desktop.Write(desktop.Applications() + QStringLiteral("/kvtest-markup.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Розмітка\nExec=true\nCategories=Settings;\nComment=<img src="
                          + Bytes(absolute) + "> " + kLong.toUtf8() + "\n");
        desktop.Write(desktop.Applications() + QStringLiteral("/kvtest-zero.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Нулі\nExec=true\nCategories=Settings;\nComment=<img src=/dev/zero> "
                          + kLong.toUtf8() + "\n");
    }
};
Fifos fifos;

// Sees every opening of the FIFOs for reading, and lets the reader go at once (a writer that
// comes and goes ends its wait with nothing to read).
class FifoWatch {
public:
    FifoWatch()
    {
        m_thread = std::thread([this] {
            const QByteArray paths[] = {Bytes(fifos.dir + QStringLiteral("/fifo")), Bytes(fifos.absolute)};
            while (!m_stop) {
                for (const QByteArray& p : paths) {
                    const int fd = ::open(p.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        m_opened = true;
                        ::close(fd);
                    }
                }
                QThread::msleep(10);
            }
        });
    }
    ~FifoWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    bool Opened() { return m_opened.exchange(false); }

private:
    std::atomic<bool> m_stop{false}, m_opened{false};
    std::thread m_thread;
};

// Caps the address space while a /dev/zero row runs: taken as rich text, it reads without end
// and fails here instead of taking the machine's memory. Sanitizer builds reserve address space
// beyond any cap; they skip those rows.
class MemoryCap {
public:
    explicit MemoryCap(bool on)
    {
        if (!on)
            return;
        QFile status(QStringLiteral("/proc/self/status"));
        qint64 vmKb = 0;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmSize:"))
                    vmKb = line.mid(7).trimmed().split(' ').value(0).toLongLong();
            }
        }
        if (vmKb <= 0 || ::getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        struct rlimit cap = m_saved;
        cap.rlim_cur = rlim_t(vmKb) * 1024 + (rlim_t(1) << 30);
        m_on = ::setrlimit(RLIMIT_AS, &cap) == 0;
    }
    ~MemoryCap()
    {
        if (m_on)
            ::setrlimit(RLIMIT_AS, &m_saved);
    }

private:
    struct rlimit m_saved {};
    bool m_on = false;
};

constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// The label shows its text as the very characters it holds (no markup read).
bool ShowsLiterally(const QLabel* label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text)))
        return true;
    return QTextDocumentFragment::fromHtml(text).toPlainText().contains(QLatin1String("<img"));
}

// Every label on screen that holds markup shows it as text (tooltips included).
QString LabelsReadingMarkup()
{
    QStringList wrong;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QLabel*> labels = top->findChildren<QLabel*>();
        if (auto* l = qobject_cast<QLabel*>(top))
            labels << l;
        for (QLabel* l : labels) {
            if (l->text().contains(QLatin1String("img")) && !ShowsLiterally(l))
                wrong << l->metaObject()->className() + QStringLiteral(": ") + l->text().left(80);
        }
    }
    return wrong.join(u'\n');
}

// The tooltip shows the text as it is.
QString ShownTip() { return QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(); }

void AskForTip(QWidget* w, const QPoint& pos)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &help);
    QApplication::processEvents();
}

// Closes the next message box that opens, noting whether it showed its text literally.
class BoxCloser {
public:
    BoxCloser()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_poll.stop();
            seen = true;
            wrong = LabelsReadingMarkup();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        m_poll.start(20);
    }
    bool seen = false;
    QString wrong;
    QStringList buttons;

private:
    QTimer m_poll;
};

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT

    std::unique_ptr<FifoWatch> m_watch;
    QString m_savedDir;

private slots:
    void initTestCase()
    {
        m_savedDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(fifos.dir));
        PlainText::Install(); // as the application object does
        m_watch = std::make_unique<FifoWatch>();
    }
    void cleanupTestCase()
    {
        m_watch.reset();
        QDir::setCurrent(m_savedDir);
    }
    void cleanup()
    {
        QToolTip::hideText();
        QWhatsThis::hideText();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("ShellProperties"))
                w->close();
        }
        QApplication::processEvents();
    }

    // The list's carriers of outside text, in every place of the list that shows them.
    void listPlaces_data()
    {
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("markup");
        const QString absolute = QStringLiteral("<img src=") + fifos.absolute + u'>';
        const QString relative = QStringLiteral("<img src=fifo>");
        const QString zero = QStringLiteral("<img src=/dev/zero>");
        for (const char* place : {"tooltip, details", "tooltip, icons", "properties"}) {
            QTest::addRow("file name, %s", place) << "file" << place << relative;
            QTest::addRow("Name=, %s", place) << "name" << place << absolute;
            QTest::addRow("Name= of /dev/zero, %s", place) << "name" << place << zero;
            if (qstrcmp(place, "tooltip, icons") != 0) {
                QTest::addRow("Comment=, %s", place) << "comment" << place << absolute;
                QTest::addRow("Comment= of /dev/zero, %s", place) << "comment" << place << zero;
                QTest::addRow("trash Path, %s", place) << "path" << place << absolute;
                QTest::addRow("trash Path of /dev/zero, %s", place) << "path" << place << zero;
            }
        }
    }
    void listPlaces()
    {
        QFETCH(QString, carrier);
        QFETCH(QString, place);
        QFETCH(QString, markup);
        const bool zero = markup.contains(QLatin1String("/dev/zero"));
        if (zero && kSanitized)
            QSKIP("the address space cannot be capped under the sanitizers; the FIFO rows cover the same places");
        const QString text = markup + kLong;
        QString root;
        int column = 0;
        if (carrier == "file") {
            root = desktop.Folder(QStringLiteral("files"), {text});
        } else if (carrier == "name") {
            const QString file = desktop.Desktop() + QStringLiteral("/kvtest-markup.desktop");
            desktop.Write(file, "[Desktop Entry]\nType=Application\nExec=true\nName=" + text.toUtf8() + "\n");
            root = QStringLiteral("rfDesktop");
        } else if (carrier == "comment") {
            root = QStringLiteral("rfControlPanel");
            column = 1;
        } else {
            const QString name = QStringLiteral("kvtest-markup-%1.txt").arg(zero ? "zero" : "fifo");
            desktop.Write(desktop.Trash() + "/files/" + name, "x");
            desktop.Write(desktop.Trash() + "/info/" + name + ".trashinfo",
                          "[Trash Info]\nPath=/home/" + QUrl::toPercentEncoding(text, "/") + '/' + name.toUtf8() + "\nDeletionDate=2024-03-05T10:20:30\n");
            root = QStringLiteral("rfRecycleBin");
            column = 1;
        }
        const MemoryCap cap(zero);
        TShellListView v;
        v.resize(560, 320);
        v.setViewStyle(place == "tooltip, icons" ? TShellListView::vsIcon : TShellListView::vsReport);
        v.setRoot(root);
        int row = -1;
        for (int r = 0; r < v.ItemCount() && row < 0; ++r) {
            if (v.ItemText(r, column).contains(markup))
                row = r;
        }
        QVERIFY2(row >= 0, qPrintable(v.ItemNames().join(u'|')));
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QAbstractItemView* view = v.View();
        if (place == "properties") {
            v.ShowProperties(row);
        } else {
            if (auto* tree = qobject_cast<QTreeView*>(view))
                tree->header()->resizeSection(column, 120); // cut, so the tooltip shows it whole
            const QModelIndex index = view->model()->index(row, column);
            view->scrollTo(index);
            AskForTip(view->viewport(), view->visualRect(index).center());
            QVERIFY2(!m_watch->Opened(), "the FIFO named in the markup was opened");
            QVERIFY2(QToolTip::isVisible(), "no tooltip for a cut text");
            QVERIFY2(ShownTip().contains(markup), qPrintable(QToolTip::text()));
        }
        QApplication::processEvents();
        QVERIFY2(!m_watch->Opened(), "the FIFO named in the markup was opened");
        const QString wrong = LabelsReadingMarkup();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (carrier == "name")
            QFile::remove(desktop.Desktop() + QStringLiteral("/kvtest-markup.desktop"));
    }

    // The toolkit's places, each given the carriers' texts as they are.
    void toolkitPlaces_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("markup");
        const QStringList markups{QStringLiteral("<img src=fifo>"), QStringLiteral("<img src=") + fifos.absolute + u'>',
                                  QStringLiteral("<img src=/dev/zero>")};
        for (const char* place : {"widget tooltip", "what's this", "label", "error box", "plain box", "information box", "question"}) {
            for (const QString& m : markups)
                QTest::addRow("%s, %s", place, qPrintable(m.contains(QLatin1String("zero")) ? QStringLiteral("/dev/zero") : m.contains(QLatin1String("afifo")) ? QStringLiteral("absolute FIFO") : QStringLiteral("relative FIFO")))
                    << place << m;
        }
    }
    void toolkitPlaces()
    {
        QFETCH(QString, place);
        QFETCH(QString, markup);
        const bool zero = markup.contains(QLatin1String("/dev/zero"));
        if (zero && kSanitized)
            QSKIP("the address space cannot be capped under the sanitizers; the FIFO rows cover the same places");
        const QString text = QStringLiteral("«") + markup + QStringLiteral("» & ") + kLong;
        const MemoryCap cap(zero);
        if (place.endsWith(QLatin1String("box")) || place == "question") {
            SetMessageHook({});
            SetAskHook({});
            BoxCloser closer;
            if (place == "error box")
                ShowErrorBox(text);
            else if (place == "plain box")
                ShowPlainMessage(text);
            else if (place == "information box")
                ShowInformation(text);
            else
                AskQuestion(text, {QStringLiteral("Відновити як «a&b»"), QStringLiteral("Скасувати")});
            QVERIFY(closer.seen);
            QVERIFY2(closer.wrong.isEmpty(), qPrintable(closer.wrong));
            if (place == "question")
                QVERIFY2(closer.buttons.contains(QStringLiteral("Відновити як «a&&b»")), qPrintable(closer.buttons.join(u'|')));
        } else {
            QWidget w;
            w.resize(300, 100);
            auto* label = new QLabel(&w);
            label->resize(300, 100);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (place == "widget tooltip")
                PlainText::SetToolTip(&w, text);
            else if (place == "what's this")
                PlainText::SetWhatsThis(&w, text);
            else
                PlainText::SetLabelText(label, text);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            if (place == "widget tooltip") {
                AskForTip(&w, {10, 10});
                QVERIFY(QToolTip::isVisible());
                QCOMPARE(ShownTip(), text);
            } else if (place == "what's this") {
                QHelpEvent help(QEvent::WhatsThis, {10, 10}, w.mapToGlobal(QPoint(10, 10)));
                QApplication::sendEvent(&w, &help);
                QApplication::processEvents();
            }
            QVERIFY2(!m_watch->Opened(), "the FIFO named in the markup was opened");
            const QString wrong = LabelsReadingMarkup();
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            // Screen readers get the text itself.
            if (place == "widget tooltip")
                QCOMPARE(w.toolTip(), text);
        }
        QVERIFY2(!m_watch->Opened(), "the FIFO named in the markup was opened");
    }
};

QTEST_MAIN(TestPlainText)
#include "test_plain_text.moc"
