// The search window and the tree search, through the real windows of the program.
#include "Controls.h"
#include "FakeDesktop.h"
#include "FolderDialog.h"
#include "Files.h"
#include "Program.h"
#include "TApplication.h"
#include "TestSeams.h"
#include "TMemo.h"
#include "TShellListView.h"
#include "Unit1.h"
#include "Unit7.h"
#include "test_files_tree.h"
#include "AsNobody.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>

#include <cerrno>
#include <climits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A static object, so it is built before the main that QTEST_MAIN defines runs, and therefore
// before any application object or window exists.
static FakeDesktop desktop;

namespace {

// The expected font colour of the main window's SpeedButton2 once a walk has completed, whether or
// not it found anything.
const QColor kRed(255, 0, 0);

// Creates an empty file with exactly the given mode. The mode passed to open is cut down by the
// process's umask and ignored for a file that already exists, so chmod sets it again afterwards.
// Failures are not reported here; they show up as a missing line in the test that needed the file.
void Touch(const QByteArray& path, mode_t mode = 0644)
{
    // There is no O_TRUNC, so a file that already exists keeps its contents. The descriptor is
    // closed at once, as only the directory entry matters to the search.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0)
        ::close(fd);
    ::chmod(path.constData(), mode);
}

// Like Touch, but for a folder: chmod after mkdir makes the mode independent of the umask, and
// also applies it when the folder is already there. The parent must exist, because mkdir creates
// one level only.
void MakeDir(const QByteArray& path, mode_t mode = 0755)
{
    ::mkdir(path.constData(), 0755);
    ::chmod(path.constData(), mode);
}

// The fixture tree. Expected lines, in order, are given by ExpectedLines().
void BuildTree(const QByteArray& r)
{
    Touch(r + "/a.txt");
    Touch(r + "/ro.txt", 0444);         // read-only: listed
    Touch(r + "/.hidden.txt");          // hidden: not listed
    Touch(r + "/b.dat");                // other extension
    Touch(r + "/\xff\xfe.txt");         // not UTF-8: listed by its bytes
    ::mkfifo((r + "/pipe.txt").constData(), 0644);                 // device: not listed
    ::symlink("a.txt", (r + "/linkfile.txt").constData());         // link: not listed
    MakeDir(r + "/dir.txt");            // named like the mask: entered, not listed
    Touch(r + "/dir.txt/inner.txt");
    MakeDir(r + "/sub");
    // The upper-case extension must still match "*.txt". s2 is created before s1 while
    // ExpectedLines puts s1 first, so the expected order is not the order of creation.
    Touch(r + "/sub/s2.TXT");
    Touch(r + "/sub/s1.txt");
    MakeDir(r + "/sub/deeper");
    Touch(r + "/sub/deeper/d.txt");
    MakeDir(r + "/.dotdir");            // dot-named: not entered
    Touch(r + "/.dotdir/x.txt");
    MakeDir(r + "/rodir");
    // The file has to go in before the next line takes the folder's write bit away; afterwards an
    // ordinary user could no longer create it. If the walk entered rodir, r.txt would appear as an
    // eighth line.
    Touch(r + "/rodir/r.txt");
    ::chmod((r + "/rodir").constData(), 0555); // read-only folder: not entered
    ::symlink("sub", (r + "/link").constData()); // never followed
    ::symlink(".", (r + "/loop").constData());   // a loop, never followed
}

// The seven matches of "*.txt" below r, in the order of the walk: a folder's own files first, then
// its subfolders one after another. Tests slice this list by position: the first 3 are the start
// folder's files, the first 4 are all that is found before "sub" is entered, and mid(4) is what
// "sub" and "deeper" hold. Adding or reordering fixture files shifts these slices.
QStringList ExpectedLines(const QString& r)
{
    // The two bytes 0xFF and 0xFE cannot be decoded as UTF-8, so each one becomes a replacement
    // character U+FFFD in the displayed name.
    return {r + "/a.txt",          r + "/ro.txt",    r + QStringLiteral("/\uFFFD\uFFFD.txt"),
            r + "/dir.txt/inner.txt", r + "/sub/s1.txt", r + "/sub/s2.TXT",
            r + "/sub/deeper/d.txt"};
}


} // namespace

// Qt Test calls the private slots one by one, and runs init and cleanup around each data row as
// well as around each plain test. Every row therefore starts with new windows, an empty box record
// and an untouched tree, and may damage the tree freely.
class TestSearch : public QObject {
    Q_OBJECT

private slots:
    // Builds the state that a test works on. A failed QVERIFY here makes Qt Test skip the test
    // function, so a test never runs against a half-made tree.
    void init()
    {
        // The search changes the current directory of the whole process, so the original one is
        // kept for cleanup to return to.
        m_cwd = platform::GetCurrentDir();
        m_program = std::make_unique<ProgramFixture>();
        m_boxes = std::make_unique<BoxRecorder>();
        m_tree = std::make_unique<testtree::TempTree>();
        QVERIFY(m_tree->isValid());
        BuildTree(m_tree->path());
    }
    // Undoes init. It also runs after a failed test, so it assumes nothing about where the search
    // stopped or which hooks were still set.
    void cleanup()
    {
        // The hooks go first. The lambdas given to them capture locals of the test function by
        // reference, and those are gone by now, so a later call would read dead variables.
        platform::SetChangeDirFault({});
        SetFolderDialogAnswer({});
        // The walk may have left the process inside the temporary tree. It has to step out before
        // the tree is deleted, or the next init would record a directory that no longer exists.
        QVERIFY(::chdir(m_cwd.constData()) == 0);
        // The three are released in the reverse order of their creation in init.
        m_tree.reset();
        m_boxes.reset();
        m_program.reset();
    }

    void filtersOrderAndResult();
    void resultLineStandIns_data();
    void resultLineStandIns();
    void oneLinePerMatchWhateverTheName();
    void validation_data();
    void validation();
    void noMatch();
    void changeDirFailure_data();
    void changeDirFailure();
    void missingStartFolder();
    void folderRemovedDuringWalk_data();
    void folderRemovedDuringWalk();
    void folderTurnedReadOnlyDuringWalk();
    void folderMovedDuringWalk_data();
    void folderMovedDuringWalk();
    void folderSwappedForLinkDuringWalk_data();
    void folderSwappedForLinkDuringWalk();
    void lastMatchFolderGoneBeforeWalkEnds_data();
    void lastMatchFolderGoneBeforeWalkEnds();
    void startFolderThroughLink();
    void folderSearchPermission_data();
    void folderSearchPermission();
    void deeperThanPathLimit();
    void relativeStartFolder();
    void reopening();
    void listViewAfterSearch();
    void folderButton_data();
    void folderButton();
    void editClickEnablesSearch();

private:
    // Runs one search from start to end. It calls the click handler directly instead of sending a
    // mouse event, so the search is over when this returns and the results can be checked on the
    // next line. The button is enabled by hand because setText alone does not do it;
    // editClickEnablesSearch covers the way a user gets there.
    void Search(const QString& mask, const QString& dir)
    {
        Element<TEdit>(Form7, "Edit1")->setText(mask);
        Element<TEdit>(Form7, "Edit2")->setText(dir);
        Element<TSpeedButton>(Form7, "SpeedButton1")->setEnabled(true);
        Form7->SpeedButton1Click();
    }
    // The tree's path as text, for comparing with displayed lines. System calls use
    // m_tree->path(), which is in bytes.
    QString Root() const { return m_tree->pathText(); }

    // The process's directory before the test. Tests that change directory themselves also use it
    // to step back out.
    QByteArray m_cwd;
    std::unique_ptr<ProgramFixture> m_program;
    std::unique_ptr<BoxRecorder> m_boxes;
    std::unique_ptr<testtree::TempTree> m_tree;
};

// The main successful case: which entries are listed and in what order, and the state both windows
// are left in. The failure tests check the opposite of many of these states.
void TestSearch::filtersOrderAndResult()
{
    Form1->show();
    ShowAndExpose(Form7);
    // Disabled before the first search, so the enabled state checked further down is the work of
    // the search.
    QVERIFY(!Element<TSpeedButton>(Form1, "SpeedButton2")->isEnabled());
    Search(QStringLiteral("*.txt"), Root());

    // A search that finds something and ends normally shows no message box at all.
    QCOMPARE(m_boxes->boxes.size(), std::size_t(0));
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), ExpectedLines(Root()));
    // Three files in the start folder, one in dir.txt, two in sub and one in deeper make 7.
    QCOMPARE(FoundCount, 7);
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QStringLiteral("Знайдено файлів: 7"));
    // SearchDir ends with a slash and names the folder scanned last. Here that is also the folder
    // of the last match; folderSearchPermission has a case where the two differ.
    QCOMPARE(SearchDir, Root() + QStringLiteral("/sub/deeper/"));
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), Root() + QStringLiteral("/sub/deeper/"));
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ItemNames(), QStringList{QStringLiteral("d.txt")});
    QCOMPARE(platform::GetCurrentDir(), m_tree->path()); // a completed walk ends where it began

    // The main window: Environment group, red enabled button; the instruction greyed.
    QVERIFY(Element<TGroupBox>(Form1, "GroupBox2")->isVisibleTo(Form1));
    // isVisibleTo asks whether the widget would be shown if Form1 were, so the same check also
    // works in tests that never show the main window.
    QVERIFY(!Element<TGroupBox>(Form1, "GroupBox1")->isVisibleTo(Form1));
    QVERIFY(Element<TImage>(Form1, "Image2")->isVisibleTo(Form1));
    QVERIFY(!Element<TImage>(Form1, "Image1")->isVisibleTo(Form1));
    QVERIFY(Element<TSpeedButton>(Form1, "SpeedButton2")->isEnabled());
    QCOMPARE(Element<TSpeedButton>(Form1, "SpeedButton2")->FontColor(), kRed);
    QVERIFY(!Element<TSpeedButton>(Form1, "SpeedButton2")->Down());
    QVERIFY(!Element<TLabel>(Form7, "Label2")->isEnabled());
    QVERIFY(Form7->isVisible());
    SaveShot(Form7, QStringLiteral("search_window.png"));

    // Two searches in a row: nothing accumulates.
    Search(QStringLiteral("d.txt"), Root());
    // A mask without wildcards matches the exact name only, so the 7 lines of the first search
    // must have given way to this single one.
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), QStringList{Root() + QStringLiteral("/sub/deeper/d.txt")});
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QStringLiteral("Знайдено файлів: 1"));
}

// Pairs of a raw name and the text expected for it in the results. C0 controls and delete become
// their abbreviation in angle brackets, the two Unicode separators get names of their own, and the
// C1 controls and the direction override appear as their code point.
void TestSearch::resultLineStandIns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain text is kept") << QStringLiteral("/дім/а б.txt") << QStringLiteral("/дім/а б.txt");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("a<LF>b");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("a<CR>b");
    // Each character is replaced by itself, so a Windows line ending is not merged into one mark
    // and remains distinguishable from a lone CR or LF.
    QTest::newRow("CR LF is two pictures") << QStringLiteral("a\r\nb") << QStringLiteral("a<CR><LF>b");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a<TAB>b");
    QTest::newRow("vertical tab, form feed") << QStringLiteral("\v\f") << QStringLiteral("<VT><FF>");
    // The hex escape \x1b ends at the bracket, which is no hex digit. Only the ESC and DEL
    // characters are replaced; the "[1m" between them is ordinary text and stays.
    QTest::newRow("escape, delete") << QStringLiteral("\x1b[1m\x7f") << QStringLiteral("<ESC>[1m<DEL>");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a<LSEP>b");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << QStringLiteral("a<PSEP>b");
    QTest::newRow("next line, a C1 control") << QStringLiteral("a\u0085b") << QStringLiteral("a<U+0085>b");
    QTest::newRow("right-to-left override") << QStringLiteral("gpj.\u202Eexe") << QStringLiteral("gpj.<U+202E>exe");
    QTest::newRow("other C1 control") << QStringLiteral("\u009B") << QStringLiteral("<U+009B>");
    // U+00A0 comes directly after the last C1 control, U+009F. The row pins the upper end of the
    // replaced range, so that a range one too long would be noticed.
    QTest::newRow("letters after the controls are kept") << QStringLiteral("\u00A0é") << QStringLiteral("\u00A0é");
    QTest::newRow("at both ends") << QStringLiteral("\nab\n") << QStringLiteral("<LF>ab<LF>");
}

// Calls ResultLine directly, without a search, so a failure here points to the replacement itself
// and not to the walk or the memo.
void TestSearch::resultLineStandIns()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(ResultLine(name), shown);
}

// Names holding line breaks and other control characters, in a folder whose own name holds a
// line feed: each match is one line, drawn on one line, and the count line agrees.
void TestSearch::oneLinePerMatchWhateverTheName()
{
    // A folder of its own, used as the start folder, keeps the matches of the ordinary fixture
    // tree out of the count.
    const QByteArray r = m_tree->path() + "/odd";
    MakeDir(r);
    // Must exist before the loop below, which creates "inner\n.txt" inside it.
    MakeDir(r + "/new\nline");
    // Raw UTF-8 bytes: e2 80 a8 is U+2028, e2 80 a9 is U+2029, c2 85 is U+0085 and e2 80 ae is
    // U+202E. Each hex escape is followed by a character that is no hex digit; a name going on
    // with a letter from a to f would be swallowed into the escape.
    const QList<QByteArray> names = {"lf\nname.txt", "cr\rname.txt", "crlf\r\nname.txt", "tab\tname.txt",
                                     "ls\xe2\x80\xa8name.txt", "ps\xe2\x80\xa9name.txt", "nel\xc2\x85name.txt",
                                     "new\nline/inner\n.txt", "a long name\x01.txt", "a longer name\x7f.txt",
                                     "the longest name \xe2\x80\xae.txt"};
    for (const QByteArray& n : names)
        Touch(r + '/' + n);
    const QString root = QFile::decodeName(r);
    const QString inner = root + QStringLiteral("/new<LF>line/inner<LF>.txt");
    const QStringList expected = {
        root + QStringLiteral("/lf<LF>name.txt"),   root + QStringLiteral("/cr<CR>name.txt"),
        root + QStringLiteral("/crlf<CR><LF>name.txt"), root + QStringLiteral("/tab<TAB>name.txt"),
        root + QStringLiteral("/ls<LSEP>name.txt"),   root + QStringLiteral("/ps<PSEP>name.txt"),
        root + QStringLiteral("/nel<U+0085>name.txt"), inner,
        root + QStringLiteral("/a long name<SOH>.txt"), root + QStringLiteral("/a longer name<DEL>.txt"),
        root + QStringLiteral("/the longest name <U+202E>.txt")};

    Form1->show();
    ShowAndExpose(Form7);
    Search(QStringLiteral("*.txt"), root);
    QCOMPARE(m_boxes->boxes.size(), std::size_t(0));
    QStringList lines = Element<TMemo>(Form7, "Memo1")->Lines();
    // One raw break left in any name would add a line here and make the sizes differ.
    QCOMPARE(lines.size(), names.size());
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->LineCount(), FoundCount);
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QStringLiteral("Знайдено файлів: %1").arg(names.size()));
    // The walk's order among files of one folder is the folder's own; compare as sets.
    lines.sort();
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(lines, sorted);

    // As drawn: every line of the memo is laid out as one line of text.
    QTRY_VERIFY(Element<TMemo>(Form7, "Memo1")->isVisible());
    Element<TMemo>(Form7, "Memo1")->Flush();
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->LineCount(), names.size());
    for (const QString& text : Element<TMemo>(Form7, "Memo1")->Lines()) {
        // Lays the text out afresh, apart from the memo. U+2028 starts a new line in a
        // QTextLayout, so a separator that had survived in the text would raise the count above 1.
        QTextLayout layout(text, Element<TMemo>(Form7, "Memo1")->font());
        QTextOption option;
        // Without this a long path could be wrapped and counted as two lines although it holds no
        // break.
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        int count = 0;
        // Lines can be created only between beginLayout and endLayout. createLine returns an
        // invalid line once all the text has been laid out, which ends the loop.
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            ++count;
        layout.endLayout();
        QVERIFY2(count == 1, qPrintable(text));
    }
    SaveShot(Form7, QStringLiteral("search_window_odd_names.png"));
}

// A row with a text expects the search to be refused with exactly that message. An empty text
// means that the input is accepted and the search runs.
void TestSearch::validation_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("text");

    QTest::newRow("both empty") << QString() << QString()
                                << QStringLiteral("Задайте параметри пошуку:\r\rПерше поле:   Введіть імя або розширення файла "
                                                  "пошуку\rДруге поле:   Задайте шлях пошуку файлів.");
    QTest::newRow("mask empty") << QString() << QStringLiteral("/") << QStringLiteral("Введіть імя або розширення файла пошуку.");
    QTest::newRow("folder empty") << QStringLiteral("*.*") << QString() << QStringLiteral("Задайте шлях пошуку файлів.");
    // The data function runs before init, so no tree exists yet and its path cannot be put in the
    // row. validation replaces "@tree" by the real path.
    QTest::newRow("blank mask is a mask") << QStringLiteral("  ") << QStringLiteral("@tree") << QString();
    QTest::newRow("blank folder is a folder") << QStringLiteral("*.txt") << QStringLiteral(" ") << QString();
}

// Tells a refused input from an accepted one that leads to nothing. It first fills the memo, the
// count and the list with recognisable leftovers, because a refusal must keep them while a real
// search clears them.
void TestSearch::validation()
{
    QFETCH(QString, mask);
    QFETCH(QString, dir);
    QFETCH(QString, text);
    if (dir == QLatin1String("@tree"))
        dir = Root();
    Element<TMemo>(Form7, "Memo1")->AppendLine(QStringLiteral("earlier"));
    Element<TLabel>(Form7, "Label4")->setCaption(QStringLiteral("Знайдено файлів: 1"));
    Element<TShellListView>(Form1, "ShellListView1")->setRoot(Root());
    // The number of times the list has been read so far. Comparing it later shows a needless new
    // read, which the item count alone would hide.
    const int fills = Element<TShellListView>(Form1, "ShellListView1")->FillCount();
    const int items = Element<TShellListView>(Form1, "ShellListView1")->ItemCount();
    // With an empty list, "unchanged" and "cleared" would look the same below.
    QVERIFY(items > 0);

    Search(mask, dir);
    if (!text.isEmpty()) {
        QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
        QCOMPARE(m_boxes->boxes[0].kind, TMsgKind::Information);
        QCOMPARE(m_boxes->boxes[0].caption, QStringLiteral("Information"));
        QCOMPARE(m_boxes->boxes[0].text, text);
        // A stop changes nothing.
        QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), QStringList{QStringLiteral("earlier")});
        QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QStringLiteral("Знайдено файлів: 1"));
        QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ItemCount(), items);
        QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->FillCount(), fills);
        QVERIFY(Element<TLabel>(Form7, "Label2")->isEnabled());
        QVERIFY(!Element<TSpeedButton>(Form1, "SpeedButton2")->isEnabled());
    } else {
        // Taken as given: the search ran (and found nothing, or failed on the folder).
        QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
        // The blank mask runs over the tree and matches nothing, which gives the plain "no files"
        // box. The blank folder name does not exist, which gives an error box. Neither is the
        // Information box of a refused input.
        QVERIFY(m_boxes->boxes[0].kind != TMsgKind::Information);
        QCOMPARE(Element<TMemo>(Form7, "Memo1")->LineCount(), 0);
    }
}

// A walk that completes without a match. It reports this in a box but otherwise ends like a
// successful one: SpeedButton2 becomes enabled and red, and Label2 is greyed.
void TestSearch::noMatch()
{
    // The box takes its caption from the application title, so the title is set to a known text
    // first.
    Application->SetTitle(QStringLiteral("Кварлет   12:00:00"));
    Element<TShellListView>(Form1, "ShellListView1")->setRoot(Root() + QStringLiteral("/sub"));
    Search(QStringLiteral("*.none"), Root());
    QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes->boxes[0].kind, TMsgKind::Plain);
    QCOMPARE(m_boxes->boxes[0].caption, QStringLiteral("Кварлет   12:00:00"));
    QCOMPARE(m_boxes->boxes[0].text,
             QStringLiteral("Файлів, які б відповідали критеріям пошуку немає.\rСпробуйте змінити параметри пошуку."));
    // With no match the count label is left blank; it does not say 0.
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QString());
    QCOMPARE(FoundCount, 0);
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), Root() + QStringLiteral("/sub")); // not touched
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ItemCount(), 0);                          // but cleared
    QVERIFY(Element<TGroupBox>(Form1, "GroupBox2")->isVisibleTo(Form1));
    QVERIFY(Element<TSpeedButton>(Form1, "SpeedButton2")->isEnabled());
    QCOMPARE(Element<TSpeedButton>(Form1, "SpeedButton2")->FontColor(), kRed);
    QVERIFY(!Element<TLabel>(Form7, "Label2")->isEnabled());
}

// Each row makes the change of directory to one name fail with a given errno. The line counts
// follow the walk: 3 matches are listed before dir.txt is entered, 4 before sub and 6 before
// deeper.
void TestSearch::changeDirFailure_data()
{
    QTest::addColumn<QByteArray>("failAt");
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");   // lines found before the failure
    QTest::addColumn<QString>("stays"); // current directory afterwards, relative to the tree

    QTest::newRow("denied entering sub") << QByteArray("sub") << EACCES << QStringLiteral("File access denied.") << 4 << QString();
    QTest::newRow("gone entering sub") << QByteArray("sub") << ENOENT << QStringLiteral("File not found.") << 4 << QString();
    QTest::newRow("not a folder") << QByteArray("sub") << ENOTDIR << QStringLiteral("Invalid filename.") << 4 << QString();
    // Both s1.txt and s2.TXT are already listed when the step into deeper fails, hence 6 lines,
    // and the process is still in sub, where that step began.
    QTest::newRow("too many files") << QByteArray("deeper") << EMFILE << QStringLiteral("Too many open files.") << 6
                                    << QStringLiteral("/sub");
    QTest::newRow("path too long") << QByteArray("deeper") << ENAMETOOLONG << QStringLiteral("I/O error 206.") << 6
                                   << QStringLiteral("/sub");
    QTest::newRow("other errno") << QByteArray("dir.txt") << EIO << QStringLiteral("I/O error 31.") << 3 << QString();
    // The first ".." is the step out of dir.txt. Its one match has been listed, so there are 4
    // lines, and the process remains inside dir.txt.
    QTest::newRow("back out of a folder") << QByteArray("..") << EACCES << QStringLiteral("File access denied.") << 4
                                          << QStringLiteral("/dir.txt");
}

// An error in the middle of a walk: what has been found so far stays, and the steps that belong to
// a completed search are left out.
void TestSearch::changeDirFailure()
{
    QFETCH(QByteArray, failAt);
    QFETCH(int, err);
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(QString, stays);

    // The hook receives the name the walk is about to change to. A value other than 0 is the errno
    // to fail with; 0 lets the change go ahead.
    platform::SetChangeDirFault([&](const QByteArray& p) { return p == failAt ? err : 0; });
    const int fills = Element<TShellListView>(Form1, "ShellListView1")->FillCount();
    Search(QStringLiteral("*.txt"), Root());

    QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes->boxes[0].kind, TMsgKind::Error);
    QCOMPARE(m_boxes->boxes[0].text, text);
    // The rows differ only in how far the walk got, so the first lines of the full list are the
    // expected result.
    const QStringList expected = ExpectedLines(Root()).mid(0, lines);
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), expected);
    QCOMPARE(FoundCount, lines);
    QCOMPARE(platform::GetCurrentDir(), QFile::encodeName(Root() + stays));
    // The list view keeps the folder of the last match before the failure.
    const QString lastFolder = expected.last().left(expected.last().lastIndexOf(QLatin1Char('/')) + 1);
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), lastFolder);
    // ...and shows it: the error ended the hold on its reads.
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->FolderName(), lastFolder.chopped(1));
    QVERIFY(Element<TShellListView>(Form1, "ShellListView1")->ItemCount() > 0);
    // The matches may come from several folders, as from the start folder and dir.txt in the
    // 4-line rows, yet the list is read once only, for the last of them.
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->FillCount(), fills + 1);
    // Steps after the walk are skipped.
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QString());
    QVERIFY(Element<TLabel>(Form7, "Label2")->isEnabled());
    QVERIFY(!Element<TSpeedButton>(Form1, "SpeedButton2")->isEnabled());
    QVERIFY(Element<TGroupBox>(Form1, "GroupBox1")->isVisibleTo(Form1));
}

// The start folder is checked after the old results are cleared. So this error, unlike a refused
// input in validation, leaves the memo, the count and the list empty.
void TestSearch::missingStartFolder()
{
    Element<TMemo>(Form7, "Memo1")->AppendLine(QStringLiteral("earlier"));
    Element<TLabel>(Form7, "Label4")->setCaption(QStringLiteral("Знайдено файлів: 1"));
    Element<TShellListView>(Form1, "ShellListView1")->setRoot(Root());
    QVERIFY(Element<TShellListView>(Form1, "ShellListView1")->ItemCount() > 0);
    const QByteArray before = platform::GetCurrentDir();

    Search(QStringLiteral("*.*"), Root() + QStringLiteral("/no such folder"));
    QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes->boxes[0].text, QStringLiteral("File not found."));
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->LineCount(), 0);
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QString());
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ItemCount(), 0);
    // The very first change of directory failed, so the process has not moved.
    QCOMPARE(platform::GetCurrentDir(), before);
    QVERIFY(Element<TLabel>(Form7, "Label2")->isEnabled());
    QVERIFY(!Element<TSpeedButton>(Form1, "SpeedButton2")->isEnabled());
}

// Both rows lose "sub" after it was listed and before it is entered. They differ in what is then
// at its path: nothing, or a link.
void TestSearch::folderRemovedDuringWalk_data()
{
    QTest::addColumn<bool>("relink");
    QTest::addColumn<QString>("text");
    QTest::newRow("removed") << false << QStringLiteral("File not found.");
    QTest::newRow("replaced by a link, not followed") << true << QStringLiteral("Invalid filename.");
}

void TestSearch::folderRemovedDuringWalk()
{
    QFETCH(bool, relink);
    QFETCH(QString, text);
    // While the walk is inside dir.txt, "sub" (already listed by the folder scan) disappears,
    // or turns into a link to a folder of matches.
    const QByteArray sub = m_tree->path() + "/sub";
    // The hook serves as a clock here: it is called at a known point of the walk, changes the tree
    // and returns 0, so that the step itself succeeds. The error must then come from the real
    // state of the disk.
    platform::SetChangeDirFault([&](const QByteArray& p) {
        if (p == "dir.txt") {
            // An absolute path, so it does not matter which folder the process is in when the hook
            // runs.
            testtree::RemoveTree(sub);
            if (relink)
                (void)::symlink("dir.txt", sub.constData());
        }
        return 0;
    });
    Search(QStringLiteral("*.txt"), Root());
    QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes->boxes[0].text, text);
    // The three files of the start folder and the one in dir.txt. If the link were followed,
    // inner.txt would turn up a second time.
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), ExpectedLines(Root()).mid(0, 4));
    QCOMPARE(platform::GetCurrentDir(), m_tree->path());
}

void TestSearch::folderTurnedReadOnlyDuringWalk()
{
    // A folder's mode counts as it is when the walk comes to it: "sub", listed while writable,
    // turns read-only while the walk is inside dir.txt and is then left out, without an error;
    // "rodir", turned writable meanwhile, is entered.
    const QByteArray r = m_tree->path();
    platform::SetChangeDirFault([&](const QByteArray& p) {
        if (p == "dir.txt") {
            ::chmod((r + "/sub").constData(), 0555);
            ::chmod((r + "/rodir").constData(), 0755);
        }
        // An attempt to enter sub would bring up an error box and fail the check below, so the
        // test notices the attempt itself and not just its lines.
        return p == "sub" ? EIO : 0; // never asked for
    });
    Search(QStringLiteral("*.txt"), Root());
    ::chmod((r + "/sub").constData(), 0755);
    QVERIFY(m_boxes->boxes.empty());
    // Leaving sub out also leaves out deeper below it, so the 3 matches there are missing, while
    // r.txt is new because rodir can now be entered.
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), ExpectedLines(Root()).mid(0, 4) << Root() + QStringLiteral("/rodir/r.txt"));
    QCOMPARE(platform::GetCurrentDir(), r);
    QCOMPARE(SearchDir, Root() + QStringLiteral("/rodir/"));
}

// The two rows move a folder away while the process is inside it. In the first its original parent
// still exists, in the second that parent is removed too.
void TestSearch::folderMovedDuringWalk_data()
{
    QTest::addColumn<bool>("parentGone");
    QTest::newRow("moved away: the walk goes back where it came from") << false;
    QTest::newRow("the folder to go back to is gone") << true;
}

// Checks that going up leads to the folder the walk came down from and not to wherever ".." leads
// at that moment.
void TestSearch::folderMovedDuringWalk()
{
    QFETCH(bool, parentGone);
    // Elsewhere holds a "sub" of its own, which a walk that trusted ".." would search as ours.
    testtree::TempTree elsewhere;
    QVERIFY(elsewhere.isValid());
    MakeDir(elsewhere.path() + "/sub");
    Touch(elsewhere.path() + "/sub/foreign.txt");
    const QByteArray r = m_tree->path();
    // Counts the steps up. In this tree the first leaves dir.txt, the second leaves sub/deeper and
    // the third leaves sub.
    int ups = 0;
    platform::SetChangeDirFault([&](const QByteArray& p) {
        if (p != "..")
            return 0;
        ++ups;
        if (!parentGone && ups == 1) {
            // Leaving dir.txt: it is moved into elsewhere, so its ".." is elsewhere now.
            if (::rename((r + "/dir.txt").constData(), (elsewhere.path() + "/dir.txt").constData()) != 0)
                return EIO;
        } else if (parentGone && ups == 2) {
            // Leaving sub/deeper: it is moved away and sub removed behind it.
            if (::rename((r + "/sub/deeper").constData(), (elsewhere.path() + "/deeper").constData()) != 0)
                return EIO;
            testtree::RemoveTree(r + "/sub");
        }
        return 0;
    });
    Search(QStringLiteral("*.txt"), Root());
    if (!parentGone) {
        QVERIFY(m_boxes->boxes.empty());
        // The line for inner.txt was written before dir.txt moved, so it still names the old path.
        // The lines of sub prove that the walk returned to r: elsewhere's own sub would have given
        // foreign.txt.
        QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), ExpectedLines(Root()));
        QCOMPARE(FoundCount, 7);
        QCOMPARE(platform::GetCurrentDir(), r); // back where it started
        QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QStringLiteral("Знайдено файлів: 7"));
        return;
    }
    QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes->boxes[0].text, QStringLiteral("File not found."));
    // All seven matches had been listed before the step up from deeper failed, so only the way
    // back is lost.
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), ExpectedLines(Root()));
    // It stays in the folder it was scanning, wherever that went, and never in a foreign one.
    QCOMPARE(platform::GetCurrentDir(), elsewhere.path() + "/deeper");
}

// The same swap at two moments. "deeper" is the step down into that folder; "..2" is the second
// step up, which leaves it again.
void TestSearch::folderSwappedForLinkDuringWalk_data()
{
    QTest::addColumn<QByteArray>("when"); // the change of directory the swap happens at
    QTest::addColumn<bool>("failed");
    QTest::newRow("while the walk is inside it: the lines name where it went") << QByteArray("deeper") << false;
    QTest::newRow("after its matches were listed: the list must not follow the link") << QByteArray("..2") << true;
}

// Checks that a path noted earlier in the walk is not trusted after another folder has taken its
// place, neither for the lines nor for the list on the main window.
void TestSearch::folderSwappedForLinkDuringWalk()
{
    QFETCH(QByteArray, when);
    QFETCH(bool, failed);
    // "sub" is moved away and a link to a foreign tree with a "deeper" of its own put at its name.
    testtree::TempTree elsewhere, foreign;
    QVERIFY(elsewhere.isValid() && foreign.isValid());
    MakeDir(foreign.path() + "/deeper");
    Touch(foreign.path() + "/deeper/d.txt");
    // The marker file: it exists only in the foreign tree, so its name in the lines or the list
    // shows that the link was followed. The d.txt beside it would look like the right result.
    Touch(foreign.path() + "/deeper/foreign.txt");
    const QByteArray r = m_tree->path();
    int ups = 0;
    platform::SetChangeDirFault([&](const QByteArray& p) {
        // Gives each ".." a number, so that steps up can be told apart: "..1" leaves dir.txt and
        // "..2" leaves deeper. Names of folders are passed on as they are.
        const QByteArray step = p == ".." ? ".." + QByteArray::number(++ups) : p;
        if (step == when) {
            if (::rename((r + "/sub").constData(), (elsewhere.path() + "/moved").constData()) != 0
                || ::symlink(foreign.path().constData(), (r + "/sub").constData()) != 0)
                return EIO;
        }
        return 0;
    });
    Search(QStringLiteral("*.txt"), Root());

    // Never the foreign tree, in the lines or in the list.
    for (const QString& line : Element<TMemo>(Form7, "Memo1")->Lines())
        QVERIFY2(!line.contains(QStringLiteral("foreign")), qPrintable(line));
    QVERIFY(!Element<TShellListView>(Form1, "ShellListView1")->ItemNames().contains(QStringLiteral("foreign.txt")));
    QStringList expected = ExpectedLines(Root());
    if (!failed) {
        QVERIFY(m_boxes->boxes.empty());
        // A process stays in its current directory when that is renamed, so the walk goes on in
        // the moved sub. Only the match in deeper is found after the move; the lines for s1.txt
        // and s2.TXT keep the old path.
        expected.last() = elsewhere.pathText() + QStringLiteral("/moved/deeper/d.txt");
        QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), expected);
        QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QStringLiteral("Знайдено файлів: 7"));
        QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), elsewhere.pathText() + QStringLiteral("/moved/deeper/"));
        QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ItemNames(), QStringList{QStringLiteral("d.txt")});
        QCOMPARE(SearchDir, elsewhere.pathText() + QStringLiteral("/moved/deeper/"));
        QCOMPARE(platform::GetCurrentDir(), r);
        return;
    }
    // The walk's own error, not the list's.
    QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes->boxes[0].text, QStringLiteral("File not found."));
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), expected);
    // The path of the last match now leads through the link into the foreign tree, so the list has
    // to stay empty instead of showing what it finds there.
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ItemCount(), 0);
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QString());
}

// The numbers select what the hook does: 0 removes the folder, 1 renames it beside its old place,
// 2 removes it and makes a new one with other contents.
void TestSearch::lastMatchFolderGoneBeforeWalkEnds_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("removed") << 0;
    QTest::newRow("renamed in its place") << 1;
    QTest::newRow("another folder at its path") << 2;
}

// The walk itself succeeds in each row; the error appears only when the folder of the last match
// is to be shown on the main window.
void TestSearch::lastMatchFolderGoneBeforeWalkEnds()
{
    QFETCH(int, change);
    // sub/deeper holds the last match; once the walk leaves it, it is no longer at its path, and
    // the walk goes on back up to the start without a fault of its own.
    const QByteArray r = m_tree->path();
    const QByteArray deeper = r + "/sub/deeper";
    int ups = 0;
    platform::SetChangeDirFault([&](const QByteArray& p) {
        // The counter goes up only for "..", because the right side of || is not evaluated for
        // other names. The second step up is the one that leaves deeper.
        if (p != ".." || ++ups != 2)
            return 0;
        if (change == 1)
            return ::rename(deeper.constData(), (r + "/sub/elsewhere").constData()) == 0 ? 0 : EIO;
        testtree::RemoveTree(deeper);
        if (change == 2) {
            MakeDir(deeper);
            // The new folder can be read and is at the right path, so only a check that it is the
            // same folder can keep new.txt out of the list.
            Touch(deeper + "/new.txt");
        }
        return 0;
    });
    TShellListView* view = Element<TShellListView>(Form1, "ShellListView1");
    Search(QStringLiteral("*.txt"), Root());
    // Steps up out of dir.txt, deeper and sub. All three being made shows that the walk had
    // finished before the error was reported.
    QCOMPARE(ups, 3);
    // The walk's own error, not the list's; the list never shows what is at the path now.
    QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes->boxes[0].text, QStringLiteral("File not found."));
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), ExpectedLines(Root()));
    QCOMPARE(view->ItemCount(), 0);
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QString());
    QCOMPARE(platform::GetCurrentDir(), r);
}

// A link given as the start folder is followed, unlike links met during the walk. The results then
// name the real folder, so jump appears nowhere in them.
void TestSearch::startFolderThroughLink()
{
    // The lines name the folders as they are, not by the link the user typed.
    QVERIFY(::symlink("sub", (m_tree->path() + "/jump").constData()) == 0);
    Search(QStringLiteral("*.txt"), Root() + QStringLiteral("/jump"));
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), ExpectedLines(Root()).mid(4));
    QCOMPARE(SearchDir, Root() + QStringLiteral("/sub/deeper/"));
}

// Each row gives the folder an owner, a group and a mode and says whether the acting user may
// search it. All the modes keep the owner's write bit, so gate is not left out as a read-only
// folder the way rodir is.
void TestSearch::folderSearchPermission_data()
{
    QTest::addColumn<bool>("asNobody"); // else as root
    QTest::addColumn<int>("owner");     // of the folder "sub/gate", with its group
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("entered"); // else refused: "File access denied."

    constexpr int kNobody = int(AsNobody::kNobody);
    // Read and write for everyone, but no search bit for the owner, so the folder cannot be
    // entered even by the one it belongs to.
    QTest::newRow("the user's own folder without its search bit") << true << kNobody << kNobody << 0666 << false;
    QTest::newRow("the user's own folder, searchable") << true << kNobody << kNobody << 0755 << true;
    // The user is neither owner nor in the group, so the last digit counts: 7 includes the search
    // bit. In the next row it is 6, which does not.
    QTest::newRow("another's folder that others may search") << true << 0 << 0 << 0757 << true;
    QTest::newRow("another's folder that others may not search") << true << 0 << 0 << 0776 << false;
    // Only one class of bits is used, the first that fits. The user is in the folder's group, so
    // the middle 6 refuses the search although the 7 for others would grant it.
    QTest::newRow("the user's group may not search, though others may") << true << 0 << kNobody << 0767 << false;
    // Root may search a folder without any search bit, whether it owns the folder, as here, or
    // not, as in the next row.
    QTest::newRow("root in its own folder without search bits") << false << 0 << 0 << 0666 << true;
    QTest::newRow("root in another's folder without search bits") << false << 4242 << 4242 << 0666 << true;
}

// Compares the walk's decision to enter a folder with the system's rules of ownership and mode,
// acting as root or as an unprivileged user.
void TestSearch::folderSearchPermission()
{
    QFETCH(bool, asNobody);
    QFETCH(int, owner);
    QFETCH(int, group);
    QFETCH(int, mode);
    QFETCH(bool, entered);
    if (::geteuid() != 0)
        QSKIP("needs root, to act as two users");
    // "gate" comes after "deeper" in sub and holds no match: whether it was entered shows in the
    // folder scanned last, and a refusal must come as the change of directory into it would.
    const QByteArray r = m_tree->path();
    MakeDir(r + "/sub/gate");
    Touch(r + "/sub/gate/g.dat");
    std::unique_ptr<AsNobody> user;
    if (asNobody) {
        user = std::make_unique<AsNobody>(r);
        // Changing the owner needs root. Only the effective user was switched, so the process can
        // go back to root and, below, become the other user again for the search.
        QVERIFY(::seteuid(0) == 0); // back for a moment, to give the folder away
    }
    QVERIFY(::chown((r + "/sub/gate").constData(), uid_t(owner), gid_t(group)) == 0);
    QVERIFY(::chmod((r + "/sub/gate").constData(), mode_t(mode)) == 0);
    if (asNobody)
        QVERIFY(::seteuid(AsNobody::kNobody) == 0);

    Search(QStringLiteral("*.txt"), Root());
    // Ends acting as the other user before the next line, because only root or the owner may
    // change the mode of gate. The search bit is given back so that the tree can be removed later.
    user.reset();
    ::chmod((r + "/sub/gate").constData(), 0755);

    // The same in every row: gate is reached after all seven matches and adds none, so a refusal
    // costs no lines.
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), ExpectedLines(Root()));
    if (entered) {
        QVERIFY(m_boxes->boxes.empty());
        // The folder scanned last, although it holds no match.
        QCOMPARE(SearchDir, Root() + QStringLiteral("/sub/gate/"));
        QCOMPARE(platform::GetCurrentDir(), r);
        QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QStringLiteral("Знайдено файлів: 7"));
        return;
    }
    QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes->boxes[0].text, QStringLiteral("File access denied."));
    QCOMPARE(SearchDir, Root() + QStringLiteral("/sub/deeper/"));
    QCOMPARE(platform::GetCurrentDir(), r + "/sub"); // where the refused step began
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), Root() + QStringLiteral("/sub/deeper/"));
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QString());
}

// The walk must stop with an error at the system's path limit, keeping what it had found, instead
// of crashing or cutting paths short.
void TestSearch::deeperThanPathLimit()
{
    // A chain of one-letter folders well past the path limit, with a match near the top and
    // one at the bottom that the walk can never reach.
    const QByteArray top = m_tree->path() + "/sub/deeper";
    // The chain is built with relative steps, because its full path soon becomes too long to be
    // passed to mkdir or chdir.
    QVERIFY(::chdir(top.constData()) == 0);
    // Each level adds the two bytes "/n". With a PATH_MAX of 4096 that is 2098 levels and 4196
    // bytes, over the limit even without the path of the tree.
    const int levels = PATH_MAX / 2 + 50;
    for (int i = 0; i < levels; ++i) {
        QVERIFY(::mkdir("n", 0755) == 0);
        QVERIFY(::chdir("n") == 0);
        // i counts from 0, so deep.txt ends up in the eleventh folder of the chain, which the path
        // checked below reflects.
        if (i == 10)
            Touch("deep.txt");
    }
    Touch("bottom.txt");
    QVERIFY(::chdir(m_cwd.constData()) == 0);

    Search(QStringLiteral("*.txt"), Root() + QStringLiteral("/sub"));
    QCOMPARE(m_boxes->boxes.size(), std::size_t(1));
    QCOMPARE(m_boxes->boxes[0].text, QStringLiteral("I/O error 206."));
    const QStringList lines = Element<TMemo>(Form7, "Memo1")->Lines();
    // s1.txt, s2.TXT, deeper/d.txt and deep.txt; bottom.txt lies beyond the limit.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[3].endsWith(QStringLiteral("/n/n/n/n/n/n/n/n/n/n/n/deep.txt")));
    // The walk stopped in the deepest folder the limit allows.
    const QByteArray here = platform::GetCurrentDir();
    QVERIFY(here.endsWith("/n"));
    // PATH_MAX includes the terminating zero, so the longest usable path has PATH_MAX - 1 bytes.
    // As a level adds two bytes, the last folder that fits must lie within a few bytes of that; a
    // shorter path would mean that the walk gave up too early.
    QVERIFY(here.size() > PATH_MAX - 4);
    QVERIFY(here.size() <= PATH_MAX - 1);
}

// A chain of searches in which each depends on the directory the one before left behind, so their
// order matters.
void TestSearch::relativeStartFolder()
{
    // The first search leaves the process in its start folder...
    Search(QStringLiteral("inner.txt"), Root());
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), QStringList{Root() + QStringLiteral("/dir.txt/inner.txt")});
    // ...so a relative folder is taken from there.
    Search(QStringLiteral("*.txt"), QStringLiteral("sub"));
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), ExpectedLines(Root()).mid(4));
    QCOMPARE(platform::GetCurrentDir(), m_tree->path() + "/sub");
    // A failed search leaves it where it failed.
    platform::SetChangeDirFault([](const QByteArray& p) { return p == "deeper" ? EACCES : 0; });
    // The process is in sub, so ".." is the tree's root. From there the walk enters sub again and
    // fails at deeper, which leaves the process in sub once more.
    Search(QStringLiteral("*.txt"), QStringLiteral(".."));
    QCOMPARE(platform::GetCurrentDir(), m_tree->path() + "/sub");
    platform::SetChangeDirFault({});
    // Works only because the failed search stayed in sub; from the root there is no folder
    // "deeper".
    Search(QStringLiteral("*.txt"), QStringLiteral("deeper"));
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->Lines(), QStringList{Root() + QStringLiteral("/sub/deeper/d.txt")});
}

// The search window is hidden and shown again, not rebuilt. The two buttons of the main window
// differ: SpeedButton1 brings it back as it was, SpeedButton2 brings it back with the results
// cleared.
void TestSearch::reopening()
{
    ShowAndExpose(Form1);
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton1")); // "Пощук файлів"
    QVERIFY(Form7->isVisible());
    // Lets the events caused by showing the window be handled before its position is read and
    // changed.
    QTest::qWait(20);
    Search(QStringLiteral("*.txt"), Root());
    const QPoint moved = Form7->pos() + QPoint(7, 5);
    Form7->move(moved);
    ClickMouse(Element<TButton>(Form7, "Button1")); // "Закрити": hidden, kept
    QVERIFY(!Form7->isVisible());

    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton1"));
    QVERIFY(Form7->isVisible());
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->LineCount(), 7);
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QStringLiteral("Знайдено файлів: 7"));
    QCOMPARE(Form7->pos(), moved); // not centred again

    // This button can be clicked only because the search above enabled it.
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton2")); // "Файли пошуку\Пошук"
    QVERIFY(Form7->isVisible());
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->LineCount(), 0);
    QCOMPARE(Element<TEdit>(Form7, "Edit2")->text(), QString());
    QCOMPARE(Element<TLabel>(Form7, "Label4")->text(), QString());
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ItemCount(), 0);
    // The mask survives, as does the enabled search button, while the folder, the lines, the count
    // and the list are cleared.
    QCOMPARE(Element<TEdit>(Form7, "Edit1")->text(), QStringLiteral("*.txt"));
    QVERIFY(Element<TSpeedButton>(Form7, "SpeedButton1")->isEnabled());
    QVERIFY(!Element<TLabel>(Form7, "Label2")->isEnabled());
}

// Counts how often the list on the main window reads a folder, since reading one for each match
// would be slow and would not show in the final contents.
void TestSearch::listViewAfterSearch()
{
    TShellListView* view = Element<TShellListView>(Form1, "ShellListView1");
    // Matches only in the folder the list already shows: it stays empty and is not read again.
    view->setRoot(Root() + QStringLiteral("/sub/"));
    int fills = view->FillCount();
    // "?" stands for one character and case is ignored, so s1.txt and s2.TXT both match. Their
    // folder is already the list's root, so there is no change of root to cause a new read.
    Search(QStringLiteral("s?.txt"), Root());
    QCOMPARE(Element<TMemo>(Form7, "Memo1")->LineCount(), 2);
    QCOMPARE(view->ItemCount(), 0);
    QCOMPARE(view->FillCount(), fills);

    // Matches in several folders: it ends on the last one, and no folder is read in vain.
    fills = view->FillCount();
    Search(QStringLiteral("*.txt"), Root());
    QCOMPARE(view->Root(), Root() + QStringLiteral("/sub/deeper/"));
    QCOMPARE(view->ItemNames(), QStringList{QStringLiteral("d.txt")});
    // Four folders hold matches, but only the last of them is read.
    QCOMPARE(view->FillCount(), fills + 1);
}

// edit2 is what the folder field holds afterwards. A cancelled dialog leaves the earlier text, and
// a drive without a backslash gets one, while a backslash already there is not doubled.
void TestSearch::folderButton_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("edit2");

    QTest::newRow("confirmed folder") << true << QStringLiteral("/usr") << QStringLiteral("/usr");
    QTest::newRow("cancelled") << false << QString() << QStringLiteral("before");
    QTest::newRow("bare drive") << true << QStringLiteral("C:") << QStringLiteral("C:\\");
    QTest::newRow("drive root kept") << true << QStringLiteral("C:\\") << QStringLiteral("C:\\");
}

void TestSearch::folderButton()
{
    QFETCH(bool, confirm);
    QFETCH(QString, answer);
    QFETCH(QString, edit2);

    QString prompt;
    // Answers in place of the real dialog, which would wait for a user. It notes the prompt it was
    // called with; an empty optional means cancelled.
    SetFolderDialogAnswer([&](const QString& p) -> std::optional<QString> {
        prompt = p;
        return confirm ? std::optional<QString>(answer) : std::nullopt;
    });
    ShowAndExpose(Form7);
    Element<TEdit>(Form7, "Edit2")->setText(QStringLiteral("before"));
    QVERIFY(!Element<TSpeedButton>(Form7, "SpeedButton1")->isEnabled());
    ClickMouse(Element<TButton>(Form7, "Button2"));
    QCOMPARE(prompt, QStringLiteral("Выберіть папку"));
    QCOMPARE(Element<TEdit>(Form7, "Edit2")->text(), edit2);
    // Opening the dialog is enough to enable the search, even when it is cancelled.
    QVERIFY(Element<TSpeedButton>(Form7, "SpeedButton1")->isEnabled()); // in every case
}

// Separates pointing, typing and clicking: moving the mouse over a field gives it the focus, but
// only a click in it enables the search button.
void TestSearch::editClickEnablesSearch()
{
    ShowAndExpose(Form7);
    QVERIFY(!Element<TSpeedButton>(Form7, "SpeedButton1")->isEnabled());
    MoveMouse(Element<TEdit>(Form7, "Edit2"));
    QTRY_VERIFY(Element<TEdit>(Form7, "Edit2")->hasFocus());
    QTest::keyClicks(Element<TEdit>(Form7, "Edit2"), QStringLiteral("/tmp"));
    QVERIFY(!Element<TSpeedButton>(Form7, "SpeedButton1")->isEnabled()); // moving and typing are not enough
    // Takes the focus away from the fields first, so that the next steps show Edit1 gaining it by
    // the mouse movement alone.
    MoveMouse(Element<TMemo>(Form7, "Memo1"));
    QTRY_VERIFY(Element<TMemo>(Form7, "Memo1")->hasFocus());
    MoveMouse(Element<TEdit>(Form7, "Edit1"));
    QTRY_VERIFY(Element<TEdit>(Form7, "Edit1")->hasFocus());
    ClickMouse(Element<TEdit>(Form7, "Edit2"));
    QVERIFY(Element<TSpeedButton>(Form7, "SpeedButton1")->isEnabled());
}

// Defines main, which creates the application and runs the tests. The moc output has to be
// included in this source file because the Q_OBJECT class is defined here and not in a header.
QTEST_MAIN(TestSearch)
#include "test_search.moc"
