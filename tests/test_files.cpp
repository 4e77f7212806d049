// The files part of the platform layer: wildcard matching, enumeration with attribute bits,
// changes of the current directory and their error codes.
#include "AsNobody.h"
#include "Files.h"
#include "FindScan.h"
#include "ReferenceMask.h"
#include "test_files_tree.h"
#include "TestSeams.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>
#include <map>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform;
using namespace refscan;

namespace {

// The mode given to open() is reduced by the umask, so chmod() sets it again exactly. A 0444 file
// can still be created this way: the mode restricts later opens, not the one that creates the
// file.
void Touch(const QByteArray& path, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, mode);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
    ::chmod(path.constData(), mode);
}

// The folder is created with 0755 and gets its real mode from chmod(), which the umask does not
// touch. Modes such as 0555 or 0000 therefore come out exactly as asked. An existing folder fails
// the check.
void MakeDir(const QByteArray& path, mode_t mode = 0755)
{
    QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
    ::chmod(path.constData(), mode);
}

// Collects the entries by name for comparing attributes. The map sorts by its own rule, so a test
// of the enumeration order has to pass `order`. The callers give masks without a folder, so the
// folder to be scanned must already be the current one.
std::map<QByteArray, std::uint32_t> Scan(const QByteArray& mask, std::uint32_t allowance, QList<QByteArray>* order = nullptr)
{
    std::map<QByteArray, std::uint32_t> out;
    FindScan scan(mask, allowance);
    FindEntry e;
    while (scan.Next(e)) {
        out[e.name] = e.attr;
        if (order)
            order->append(e.name);
    }
    return out;
}

} // namespace

// The tests on real folders build a temporary tree of their own, and most make it the current
// directory. That directory belongs to the whole process, so it is noted before each test and
// restored after it.
class TestFiles : public QObject {
    Q_OBJECT

private slots:
    void init() { m_start = GetCurrentDir(); }
    void cleanup()
    {
        // The injected error is removed first, so a test that ended early cannot pass it on to the
        // next one.
        SetChangeDirFault({});
        // Uses the system call directly, not the function under test. The test's temporary tree
        // has gone out of scope by now, so the way back needs the path noted in init() and not a
        // relative step.
        QVERIFY(::chdir(m_start.constData()) == 0);
    }

    void wildcard_data();
    void wildcard();
    void wildcardAgainstReference();
    void readRegularFile_data();
    void readRegularFile();
    void enumerationAttributes();
    void enumerationOrderAndKeep();
    void changeDirErrors_data();
    void changeDirErrors();
    void changeDirRelativeAndParent();
    void pathLimitRefused();
    void currentDirRemoved();
    void walkReaderMatchesBothScans_data();
    void walkReaderMatchesBothScans();
    void walkReaderAppendsFolders();
    void nameOrderOfLongNames();
    void enterSubDir_data();
    void enterSubDir();
    void enterSubDirSearchableOnly();

private:
    QByteArray m_start;
};

void TestFiles::wildcard_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<bool>("match");

    // The name has no dot at all, so the dot in "*.*" cannot be taken literally.
    QTest::newRow("star-dot-star takes a dotless name") << QByteArray("Makefile") << QByteArray("*.*") << true;
    QTest::newRow("star-dot-star takes a dotted name") << QByteArray("a.b.c") << QByteArray("*.*") << true;
    QTest::newRow("star takes all") << QByteArray("x") << QByteArray("*") << true;
    QTest::newRow("extension") << QByteArray("report.TXT") << QByteArray("*.txt") << true;
    // The mask has nothing after "txt", so the name may not go on there either.
    QTest::newRow("extension is the whole tail") << QByteArray("report.txt.bak") << QByteArray("*.txt") << false;
    QTest::newRow("case folded both ways") << QByteArray("readme") << QByteArray("README") << true;
    QTest::newRow("question mark is one character") << QByteArray("ab") << QByteArray("a?") << true;
    QTest::newRow("question mark is not zero characters") << QByteArray("a") << QByteArray("a?") << false;
    // The letter replaced by the question mark takes two bytes in UTF-8, so matching one byte per
    // question mark would fail here.
    QTest::newRow("question mark is one Cyrillic letter") << QByteArray("файл") << QByteArray("фа?л") << true;
    QTest::newRow("Cyrillic case folded") << QByteArray("ЗВІТ.doc") << QByteArray("звіт.*") << true;
    // The ".*" at the end may stand for nothing at all, but if the name does go on, it has to go
    // on with a dot, as the row with "readmeX" shows.
    QTest::newRow("name.* takes the bare name") << QByteArray("readme") << QByteArray("readme.*") << true;
    QTest::newRow("name.* takes an extension") << QByteArray("readme.md") << QByteArray("readme.*") << true;
    QTest::newRow("name.* still needs the name") << QByteArray("readmeX") << QByteArray("readme.*") << false;
    // A dot at the end of the mask demands a name without an extension, and the name itself need
    // not end in a dot.
    QTest::newRow("trailing dot takes a dotless name") << QByteArray("Makefile") << QByteArray("*.") << true;
    QTest::newRow("trailing dot refuses an extension") << QByteArray("a.txt") << QByteArray("*.") << false;
    QTest::newRow("trailing dot after a name") << QByteArray("abc") << QByteArray("abc.") << true;
    QTest::newRow("brackets are literal") << QByteArray("a") << QByteArray("[a]") << false;
    QTest::newRow("brackets match themselves") << QByteArray("[a]") << QByteArray("[a]") << true;
    QTest::newRow("backslash is literal") << QByteArray("a\\b") << QByteArray("a\\b") << true;
    // The mask asks for a backslash after the "a", and the name has none. Were the backslash an
    // escape, this would match.
    QTest::newRow("backslash escapes nothing") << QByteArray("a*") << QByteArray("a\\*") << false;
    QTest::newRow("percent is literal") << QByteArray("abc") << QByteArray("a%") << false;
    QTest::newRow("percent matches itself") << QByteArray("50%") << QByteArray("*%") << true;
    QTest::newRow("blanks are a name") << QByteArray("   ") << QByteArray("   ") << true;
    QTest::newRow("blanks are not every name") << QByteArray("a") << QByteArray("   ") << false;
    // The star first stops at the "b" in position 2, where "X" follows instead of "c". It has to
    // give up that try and stretch to the "b" in position 4.
    QTest::newRow("star backtracks") << QByteArray("aXbXbc") << QByteArray("a*bc") << true;
    // The name has no "b", so every try fails. A matcher that retried all stars would go through
    // the ways to place eight letters among sixty, about 2.5 billion, so this row would hang
    // instead of failing.
    QTest::newRow("many stars, no blow-up") << QByteArray(60, 'a') << QByteArray("*a*a*a*a*a*a*a*a*b") << false;
    // The bytes 0xFF and 0xFE do not occur in UTF-8, so the name cannot be decoded as text. The
    // ASCII letters of the extension are still compared without case.
    QTest::newRow("non-UTF-8 name by bytes") << QByteArray("\xff\xfe.txt") << QByteArray("*.TXT") << true;
    QTest::newRow("non-UTF-8 byte against ?") << QByteArray("\xff") << QByteArray("?") << true;
    QTest::newRow("non-UTF-8 mask by bytes") << QByteArray("A\xe9.c") << QByteArray("a\xe9.*") << true;
    QTest::newRow("empty mask takes nothing") << QByteArray("a") << QByteArray("") << false;
    // A star in the mask is a star also where the name holds a "*".
    QTest::newRow("star before a star in the name") << QByteArray("*notes.txt") << QByteArray("*.txt") << true;
    QTest::newRow("star after a literal, star in the name") << QByteArray("draft*2.txt") << QByteArray("draft*.txt") << true;
    QTest::newRow("trailing star over a star") << QByteArray("a*b") << QByteArray("a*") << true;
    QTest::newRow("only stars") << QByteArray("**") << QByteArray("*") << true;
    QTest::newRow("question mark takes a star") << QByteArray("a*") << QByteArray("a?") << true;
    QTest::newRow("star in the name, Cyrillic") << QByteArray("чернетка*1.doc") << QByteArray("ЧЕРНЕТКА*.DOC") << true;
    // A star and then letters: only the end of the name decides.
    QTest::newRow("star, then the whole name") << QByteArray(".TXT") << QByteArray("*.txt") << true;
    // The tail ".txt" has four characters and the name only three, so a comparison from the end
    // must not run past the start of the name.
    QTest::newRow("star, then more than the name") << QByteArray("txt") << QByteArray("*.txt") << false;
    QTest::newRow("star, then a tail in another case") << QByteArray("Notes.Log") << QByteArray("*S.lOG") << true;
    QTest::newRow("star, then a tail that differs early") << QByteArray("notes.lug") << QByteArray("*.log") << false;
    // The Kelvin sign takes three bytes and "k" takes one. Cutting as many bytes off the end of
    // the name as the mask's tail has would land inside the character.
    QTest::newRow("star, then a tail: the Kelvin sign folds to k") << QByteArray("a.\xe2\x84\xaa") << QByteArray("*.k") << true;
}

void TestFiles::wildcardAgainstReference()
{
    // Every pair of a table of names and masks, then random ones over a small alphabet that
    // makes the rules meet: stars, question marks, dots, case and non-ASCII letters.
    const QList<QByteArray> names = {"", "a", "A", "*", "**", "?", ".", "..", "a.b", "a.b.c", "*notes.txt", "draft*2.txt",
                                     "a*b", "a?b", "x.", ".hidden", "Makefile", "ЗВІТ.txt", "звіт*.Txt", "ß.ẞ", "\xff*.txt",
                                     "\xff\xfe", "a.*", "ï*.", "*.*", "ab*c*d"};
    // Each name is used as a mask too, so the stars and question marks in it act once as plain
    // characters and once as wildcards.
    QList<QByteArray> masks = names;
    masks << "*.txt" << "draft*.txt" << "a*" << "*.*" << "*." << "?*" << "*?*" << "a*b*" << "*.TXT" << "звіт*" << "*\xff*"
          << "?.?" << "*a*.*" << "**.*";
    int compared = 0;
    for (const QByteArray& n : names) {
        for (const QByteArray& m : masks) {
            // Names and masks are reported in hex, since some are not valid text and would be
            // unreadable in the message.
            QVERIFY2(MatchesMask(n, m) == refmask::Matches(n, m), (n.toHex() + " against " + m.toHex()).constData());
            ++compared;
        }
    }
    // Entries are symbols, not bytes: the Cyrillic letters take two bytes each. 0xFF is not valid
    // UTF-8 anywhere, and 0xD0 is a lead byte that is incomplete unless a continuation byte
    // follows, so many of the strings mix text and broken text.
    const QList<QByteArray> alphabet = {"a", "A", "b", "*", "?", ".", "я", "Я", "\xff", "\xd0"};
    // The seed is fixed, so a failing pair turns up again on the next run.
    QRandomGenerator rng(20241217);
    // The upper bound of bounded() is exclusive, so the length runs from 0 to `most` symbols and
    // empty names and masks occur as well.
    auto random = [&](int most) {
        QByteArray s;
        for (int i = int(rng.bounded(most + 1)); i > 0; --i)
            s += alphabet[int(rng.bounded(int(alphabet.size())))];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const QByteArray n = random(8), m = random(6);
        QVERIFY2(MatchesMask(n, m) == refmask::Matches(n, m), (n.toHex() + " against " + m.toHex()).constData());
        ++compared;
    }
    // The table gives 26 names times 40 masks, 1040 pairs, and the loop 20000 more. A count above
    // 20000 shows that the table was gone through too.
    QVERIFY(compared > 20000);
}

// `result` is 0 or an errno value. In the rows that fail, `data` is empty, because the buffer must
// not keep anything from before.
void TestFiles::readRegularFile_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("regular file") << QByteArray("plain") << 0 << 0 << QByteArray("twelve bytes");
    QTest::newRow("empty file") << QByteArray("empty") << 0 << 0 << QByteArray();
    // Opening a fifo for reading normally waits for a writer, and none exists here, so a plain
    // open would hang the test.
    QTest::newRow("fifo never blocks") << QByteArray("fifo") << 0 << EINVAL << QByteArray();
    QTest::newRow("device") << QByteArray("null") << 0 << EINVAL << QByteArray();
    QTest::newRow("folder") << QByteArray("dir") << 0 << EINVAL << QByteArray();
    QTest::newRow("socket") << QByteArray("sock") << 0 << EINVAL << QByteArray();
    QTest::newRow("over the limit") << QByteArray("big") << 0 << EFBIG << QByteArray();
    QTest::newRow("missing") << QByteArray("nope") << 0 << ENOENT << QByteArray();
    // The next three rows reach their target through a link. The kind of the target decides when
    // links are followed, while rfNoFollow rejects the link itself, even though its target is a
    // regular file.
    QTest::newRow("link followed") << QByteArray("link") << 0 << 0 << QByteArray("twelve bytes");
    QTest::newRow("link refused") << QByteArray("link") << int(rfNoFollow) << ELOOP << QByteArray();
    QTest::newRow("link to a fifo") << QByteArray("fifolink") << 0 << EINVAL << QByteArray();
    QTest::newRow("name not text") << QByteArray("\xff\xfe") << 0 << 0 << QByteArray("bytes");
}

void TestFiles::readRegularFile()
{
    QFETCH(QByteArray, name);
    QFETCH(int, flags);
    QFETCH(int, result);
    QFETCH(QByteArray, data);
    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray d = tmp.path();
    // This writes through QFile and so through a decoded name. It serves only the plain ASCII
    // names; the name that is not text is written with system calls below, so that its bytes stay
    // exactly as given.
    auto write = [](const QByteArray& path, const QByteArray& bytes) {
        QFile f(QFile::decodeName(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(d + "/plain", "twelve bytes");
    write(d + "/empty", "");
    // One byte more than the limit of 100 passed to the call below.
    write(d + "/big", QByteArray(101, 'x'));
    Touch(d + "/\xff\xfe");
    const int raw = ::open((d + "/\xff\xfe").constData(), O_WRONLY | O_TRUNC);
    QVERIFY(raw >= 0 && ::write(raw, "bytes", 5) == 5);
    ::close(raw);
    QVERIFY(::mkfifo((d + "/fifo").constData(), 0644) == 0);
    // The device is reached through a link, because creating a device node would need privileges.
    QVERIFY(::symlink("/dev/null", (d + "/null").constData()) == 0);
    MakeDir(d + "/dir");
    QVERIFY(::symlink("plain", (d + "/link").constData()) == 0);
    QVERIFY(::symlink("fifo", (d + "/fifolink").constData()) == 0);
    // Binding the socket creates its entry in the folder, and the entry stays after the descriptor
    // is closed. That is enough for this test, as nobody connects.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = d + "/sock";
    // The strict comparison leaves room for a final zero byte, which is already there because the
    // structure was zeroed.
    QVERIFY(sockPath.size() < qsizetype(sizeof addr.sun_path));
    std::memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
    QVERIFY(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
    ::close(sock);

    // Filled beforehand, so the rows that expect an empty result show that the call clears the
    // buffer on failure as well.
    QByteArray out = "left over";
    FileFacts facts;
    QCOMPARE(ReadRegularFile(d + '/' + name, 100, out, flags, &facts), result);
    QCOMPARE(out, data);
    // The facts are checked only after a successful read. Nothing is expected of them after an
    // error.
    if (result == 0) {
        QVERIFY(S_ISREG(facts.mode));
        QCOMPARE(facts.uid, std::uint32_t(::getuid()));
        QCOMPARE(facts.size, std::int64_t(data.size()));
    }
}

void TestFiles::wildcard()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, mask);
    QFETCH(bool, match);
    QCOMPARE(MatchesMask(name, mask), match);
}

// One tree holds an entry of each kind, and three scans with growing allowances show which entries
// come through and with which bits.
void TestFiles::enumerationAttributes()
{
    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray d = tmp.path();
    Touch(d + "/plain.txt");
    Touch(d + "/locked.txt", 0444);
    Touch(d + "/.hidden.txt");
    Touch(d + "/\xff\xfe.txt");
    MakeDir(d + "/sub");
    MakeDir(d + "/ro", 0555);
    MakeDir(d + "/.dot");
    QVERIFY(::symlink("sub", (d + "/linkdir").constData()) == 0);
    QVERIFY(::symlink("plain.txt", (d + "/link.txt").constData()) == 0);
    QVERIFY(::mkfifo((d + "/pipe.txt").constData(), 0644) == 0);
    // The masks below name no folder, so the scans read the current directory.
    QCOMPARE(SetCurrentDir(d), 0);

    // The file scan's allowance: hidden entries and folders are skipped by the enumeration.
    auto files = Scan("*.txt", faArchive);
    // The read-only file, the link and the fifo come through although only faArchive is allowed,
    // so these bits are reported and not filtered. The link and the fifo carry their own bit
    // instead of faArchive. The hidden name is absent.
    const std::map<QByteArray, std::uint32_t> expectFiles = {
        {"plain.txt", faArchive},
        {"locked.txt", faArchive | faReadOnly},
        {"\xff\xfe.txt", faArchive},
        {"link.txt", faSymLink},
        {"pipe.txt", faDevice},
    };
    QCOMPARE(files, expectFiles);

    // The folder scan's allowance: folders come too, hidden ones still do not.
    auto all = Scan("*", faDirectory);
    // Counted before it is read: operator[] would insert a missing name with the value 0, and a
    // count taken afterwards would find it.
    QCOMPARE(all.count("sub"), 1u);
    QCOMPARE(all["sub"], std::uint32_t(faDirectory));
    QCOMPARE(all["ro"], std::uint32_t(faDirectory | faReadOnly));
    QCOMPARE(all["linkdir"], std::uint32_t(faSymLink)); // never followed to the folder
    QCOMPARE(all.count(".dot"), 0u);
    QCOMPARE(all.count("."), 0u);
    QCOMPARE(all.count(".hidden.txt"), 0u);

    // Allowing hidden entries brings the dot names with their bit.
    auto hidden = Scan("*", faDirectory | faHidden);
    QCOMPARE(hidden[".dot"], std::uint32_t(faDirectory | faHidden));
    QCOMPARE(hidden[".hidden.txt"], std::uint32_t(faArchive | faHidden));
    // The parent entry starts with a dot and counts as hidden, so it appears only now that hidden
    // folders are allowed.
    QCOMPARE(hidden.count(".."), 1u);
}

void TestFiles::enumerationOrderAndKeep()
{
    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray d = tmp.path();
    // Created out of order. A plain comparison of bytes would give B2, C, a, b, c1, since capitals
    // come before small letters in ASCII, so the expected order can only come from comparing
    // without case.
    for (const char* n : {"b", "C", "a", "B2", "c1"})
        Touch(d + '/' + n);
    QCOMPARE(SetCurrentDir(d), 0);
    QList<QByteArray> order;
    Scan("*", faArchive, &order);
    QCOMPARE(order, (QList<QByteArray>{"a", "b", "B2", "C", "c1"}));

    // Entries with a bit outside `keep` are left out: here every entry is a file.
    FindScan folders("*", faDirectory, faDirectory);
    FindEntry e;
    QVERIFY(!folders.Next(e));
    // The count covers what was read from the folder and not what passed the filters, so it is 7
    // although Next() delivered nothing.
    QCOMPARE(folders.EntriesSeen(), std::size_t(7)); // five files, "." and ".."
}

void TestFiles::changeDirErrors_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("injected");
    QTest::addColumn<int>("code");

    // With 0 in the second column the error comes from the real file system. The later rows name a
    // folder that exists, so that only the injected errno can make the change fail.
    QTest::newRow("missing") << QByteArray("nope") << 0 << 2;
    QTest::newRow("a file") << QByteArray("file") << 0 << 3;
    QTest::newRow("link loop") << QByteArray("loopA") << 0 << 1921;
    QTest::newRow("empty name") << QByteArray("") << 0 << 2;
    // Several errno values share a result: EACCES and EPERM both give 5, EMFILE and ENFILE both
    // give 4.
    QTest::newRow("EACCES") << QByteArray("sub") << EACCES << 5;
    QTest::newRow("EPERM") << QByteArray("sub") << EPERM << 5;
    QTest::newRow("EMFILE") << QByteArray("sub") << EMFILE << 4;
    QTest::newRow("ENFILE") << QByteArray("sub") << ENFILE << 4;
    QTest::newRow("ENAMETOOLONG") << QByteArray("sub") << ENAMETOOLONG << 206;
    QTest::newRow("EIO") << QByteArray("sub") << EIO << 31;
}

void TestFiles::changeDirErrors()
{
    QFETCH(QByteArray, target);
    QFETCH(int, injected);
    QFETCH(int, code);

    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray d = tmp.path();
    Touch(d + "/file");
    MakeDir(d + "/sub");
    // The two links point at each other, so following either one never ends and the system gives
    // up with an error.
    QVERIFY(::symlink("loopB", (d + "/loopA").constData()) == 0);
    QVERIFY(::symlink("loopA", (d + "/loopB").constData()) == 0);
    QCOMPARE(SetCurrentDir(d), 0);
    const QByteArray before = GetCurrentDir();

    QByteArray asked;
    // The lambda refers to locals of this test, which outlive the one call below. It is installed
    // only when there is an error to inject, so the other rows run without it.
    if (injected)
        SetChangeDirFault([&](const QByteArray& p) { asked = p; return injected; });
    QCOMPARE(SetCurrentDir(target), code);
    // A change that failed must leave the current directory where it was.
    QCOMPARE(GetCurrentDir(), before);
    // The target has to reach the seam exactly as the caller gave it, not made absolute.
    if (injected)
        QCOMPARE(asked, target);
}

void TestFiles::changeDirRelativeAndParent()
{
    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray d = tmp.path();
    MakeDir(d + "/a");
    // This name is not valid UTF-8, so it comes back unchanged only if the path is handled as
    // bytes all the way.
    MakeDir(d + "/a/\xff\xfe");
    QCOMPARE(SetCurrentDir(d), 0);
    QCOMPARE(GetCurrentDir(), d);
    QCOMPARE(SetCurrentDir("a"), 0);
    QCOMPARE(SetCurrentDir("\xff\xfe"), 0);
    QCOMPARE(GetCurrentDir(), d + "/a/\xff\xfe");
    QCOMPARE(SetCurrentDir(".."), 0);
    // The second step up leads from "a" to the start. The first only left the folder whose name is
    // not text.
    QCOMPARE(SetCurrentDir(".."), 0);
    QCOMPARE(GetCurrentDir(), d);
    QCOMPARE(SetCurrentDir("/"), 0);
    QCOMPARE(GetCurrentDir(), QByteArray("/"));
}

void TestFiles::pathLimitRefused()
{
    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray base = tmp.path();
    QCOMPARE(SetCurrentDir(base), 0);

    // Go down in long steps until the next step lands exactly on PATH_MAX - 1 bytes.
    const int limit = PATH_MAX - 1;
    int len = base.size();
    // Each step adds 201 bytes, 200 for the name and one for the slash. A single name may not
    // exceed 255 bytes, so the depth has to be reached in several steps.
    while (limit - len > 256) {
        const QByteArray name(200, 'd');
        QVERIFY(::mkdir(name.constData(), 0755) == 0);
        QCOMPARE(SetCurrentDir(name), 0);
        len += 1 + name.size();
    }
    // With the slash, this name brings the path to len + 1 + (limit - len - 1), which is exactly
    // the limit. The other name is one byte longer and reaches PATH_MAX.
    const QByteArray fits(limit - len - 1, 'f');
    const QByteArray tooLong(limit - len, 't');
    // The names are relative, so the system sees only the short name and not the full path. Only
    // in this way can the folder beyond the limit be created at all.
    QVERIFY(::mkdir(fits.constData(), 0755) == 0);
    QVERIFY(::mkdir(tooLong.constData(), 0755) == 0);
    const QByteArray here = GetCurrentDir();
    // Confirms that the length added up step by step is the real one, since the two edge names are
    // computed from it.
    QCOMPARE(here.size(), len);

    QCOMPARE(SetCurrentDir(tooLong), 206);
    QCOMPARE(GetCurrentDir(), here); // refused, stayed
    QCOMPARE(SetCurrentDir(fits), 0);
    QCOMPARE(GetCurrentDir().size(), limit);
    QCOMPARE(SetCurrentDir(".."), 0);
    // After a change to the longest path allowed, the way back up has to work as well.
    QCOMPARE(GetCurrentDir(), here);
}

void TestFiles::currentDirRemoved()
{
    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray d = tmp.path();
    MakeDir(d + "/gone");
    QCOMPARE(SetCurrentDir(d + "/gone"), 0);
    // The folder is removed while it is the current directory. The process stays in it, but it no
    // longer has a path.
    QVERIFY(::rmdir((d + "/gone").constData()) == 0);
    // Starts at a value that is neither success nor the expected code, so the call has to write
    // it.
    int error = -1;
    QVERIFY(GetCurrentDir(&error).isEmpty());
    QCOMPARE(error, 2);
    // Hidden folders are allowed, so "." and ".." would pass the filter. A removed folder does not
    // deliver even these.
    FindScan scan("*", faDirectory | faHidden);
    FindEntry e;
    QVERIFY(!scan.Next(e));
    QCOMPARE(SetCurrentDir(".."), 0); // the way back out still works
    QCOMPARE(GetCurrentDir(), d);
}

// The small rows vary the mask over one mixed tree. The last three add enough entries that the
// folder no longer fits into one read, which is where names could get lost.
void TestFiles::walkReaderMatchesBothScans_data()
{
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<int>("many"); // extra files, enough to take several reads of the folder
    QTest::addColumn<int>("nameLength"); // of those files' names

    QTest::newRow("extension") << QByteArray("*.txt") << 0 << 0;
    QTest::newRow("every name") << QByteArray("*.*") << 0 << 0;
    QTest::newRow("star") << QByteArray("*") << 0 << 0;
    QTest::newRow("other case, question mark") << QByteArray("?ocked.TXT") << 0 << 0;
    QTest::newRow("bytes that are not text") << QByteArray("\xff*") << 0 << 0;
    QTest::newRow("no dot") << QByteArray("*.") << 0 << 0;
    QTest::newRow("a big folder") << QByteArray("*.log") << 3000 << 48;
    // Records of 264 and 280 bytes: each read ends with less room than the longest record.
    QTest::newRow("long names") << QByteArray("*.log") << 700 << 236;
    // The padded number has NAME_MAX - 4 characters and the extension four more, so these names
    // have the greatest length allowed.
    QTest::newRow("longest names") << QByteArray("*") << 700 << NAME_MAX - 4;
}

// The walk's reader collects files and folders in one pass. It is held against two separate
// FindScan passes over the same tree, which must give the same names in the same order.
void TestFiles::walkReaderMatchesBothScans()
{
    QFETCH(QByteArray, mask);
    QFETCH(int, many);
    QFETCH(int, nameLength);
    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray d = tmp.path();
    for (const char* n : {"plain.txt", "b", "C.TXT", "a.txt", "\xff\xfe.txt", "noext"})
        Touch(d + '/' + n);
    Touch(d + "/locked.txt", 0444);
    Touch(d + "/.hidden.txt");
    for (const char* n : {"sub", "Sub2", "a.txt.d", "dir.txt", "\xfe\xff"})
        MakeDir(d + '/' + n);
    MakeDir(d + "/ro", 0555);
    MakeDir(d + "/.dot");
    QVERIFY(::symlink("sub", (d + "/linkdir").constData()) == 0);
    QVERIFY(::symlink("plain.txt", (d + "/link.txt").constData()) == 0);
    QVERIFY(::mkfifo((d + "/pipe.txt").constData(), 0644) == 0);
    for (int i = 0; i < many; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(nameLength, 'n');
        // Every third number gets ".log", so of 3000 files 1000 match the mask "*.log", and of 700
        // files 234.
        Touch(d + '/' + n + (i % 3 ? ".dat" : ".log"));
        // Every hundredth number also becomes a folder. Its name has no extension and so does not
        // clash with the file of the same number. This makes 30 folders among 3000 files.
        if (i % 100 == 0)
            MakeDir(d + '/' + n);
    }
    QCOMPARE(SetCurrentDir(d), 0);

    // What the two scans of a folder take, with the walk's own filters on top.
    QList<QByteArray> files, folders;
    {
        // Entries with an attribute bit above the lowest six are dropped after the scan, because
        // the scan itself does not filter by them.
        FindScan scan(mask, faArchive);
        for (FindEntry e; scan.Next(e);)
            if (!(e.attr & ~0x3Fu))
                files << e.name;
    }
    {
        FindScan scan("*", faDirectory);
        // The read-only bit is taken out before comparing, so "ro" counts as a folder. A link has
        // a different attribute and drops out, and names with a leading dot are left to no chance
        // by the second condition.
        for (FindEntry e; scan.Next(e);)
            if ((e.attr & ~faReadOnly) == faDirectory && !e.name.startsWith('.')) // read-only: judged on entering
                folders << e.name;
    }
    // Were both lists empty, the comparisons below would pass without testing anything.
    QVERIFY(!folders.isEmpty());

    // Read until an empty read, and as on a file system that fills every read: no name may be
    // lost either way.
    for (const bool whole : {false, true}) {
        WalkReader reader(mask);
        NameList gotFiles, gotFolders;
        gotFiles.Append("stale", 5); // replaced, not kept
        // The reader receives a freshly opened descriptor in each round. The argument `false` does
        // not ask for it to be kept open, so it is not closed here.
        reader.Read(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), gotFiles, gotFolders, false, whole);
        QList<QByteArray> f, g;
        for (std::size_t i = 0; i < gotFiles.Size(); ++i)
            f << QByteArray(gotFiles.Name(i), qsizetype(gotFiles.Length(i)));
        for (std::size_t i = 0; i < gotFolders.Size(); ++i) {
            g << QByteArray(gotFolders.Name(i), qsizetype(gotFolders.Length(i)));
            // The length does not include a final zero byte, but one has to follow, because the
            // name is handed on as a C string.
            QCOMPARE(gotFolders.Name(i)[gotFolders.Length(i)], '\0'); // passed on as it is
        }
        QCOMPARE(f, files);
        QCOMPARE(g, folders);
    }
}

// The file list is replaced by each read, while the folder list works as a stack shared by the
// levels of a walk: a read adds on top, and the mark taken before it removes that part again.
void TestFiles::walkReaderAppendsFolders()
{
    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray d = tmp.path();
    MakeDir(d + "/b");
    MakeDir(d + "/a");
    Touch(d + "/x.txt");
    WalkReader reader("*.txt");
    NameList files, folders;
    folders.Append("z", 1); // the parent level's folders stay in front, in their order
    folders.Append("y", 1);
    const NameList::Mark mark = folders.Top();
    reader.Read(::open(d.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), files, folders);
    QCOMPARE(files.Size(), std::size_t(1));
    QCOMPARE(folders.Size(), std::size_t(4));
    // "z" and "y" keep their places although they are out of order. Only the two new names are
    // sorted, which gives "zyab" and not "abyz".
    QCOMPARE(QByteArray(folders.Name(0)) + folders.Name(1) + folders.Name(2) + folders.Name(3), QByteArray("zyab"));
    // Cuts the list back to the state at the mark, so the two names just read are gone and the
    // next one appended takes index 2.
    folders.Truncate(mark);
    QCOMPARE(folders.Size(), std::size_t(2));
    folders.Append("c", 1);
    QCOMPARE(QByteArray(folders.Name(2)), QByteArray("c"));

    // An unreadable folder: nothing, and nothing left from before.
    reader.Read(-1, files, folders);
    QCOMPARE(files.Size(), std::size_t(0));
    // The two names in front and the one appended remain: a failed read empties the files but does
    // not touch the folders.
    QCOMPARE(folders.Size(), std::size_t(3));
}

// Names that share long starts and differ in case, in bytes above ASCII or in length, at every
// place of an eight-byte step: the order is the Latin letters without case, then the shorter
// name, then the bytes.
void TestFiles::nameOrderOfLongNames()
{
    // The signs @, [, ` and { are the direct neighbours of A, Z, a and z in ASCII, so a case range
    // that is off by one changes the order. The bytes above ASCII are picked singly, so the
    // two-byte letter is often split.
    const QByteArray alphabet("aAzZ@[`{09._\xc3\xa9\xff");
    std::vector<QByteArray> names;
    std::uint32_t seed = 12345;
    // The unsigned product wraps around, which is defined, and the fixed seed gives the same names
    // on each run. The comma stores the new seed and then returns 15 bits from its upper half.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int i = 0; i < 10000; ++i) {
        // The phrase has 21 characters and the remainder runs from 0 to 21, so both the empty
        // start and the whole phrase occur.
        QByteArray name = QByteArray("File of a Big Folder ").left(int(next() % 22));
        // About half the names get a start in capitals, so that many pairs differ only in case.
        if (next() % 2)
            name = name.toUpper();
        const int extra = int(next() % 12);
        for (int k = 0; k < extra; ++k)
            name += alphabet.at(int(next() % alphabet.size()));
        // The second half shares a start: the big-folder order begins beyond it.
        names.push_back(i < 5000 ? name : "Shared Start " + name);
    }

    // Changes only A to Z. Bytes above ASCII stay as they are, so an accented letter in another
    // case is not treated as equal.
    auto fold = [](QByteArray s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
        return s;
    };
    const auto expect = [&](std::vector<QByteArray> v) {
        std::sort(v.begin(), v.end(), [&](const QByteArray& a, const QByteArray& b) {
            const QByteArray fa = fold(a), fb = fold(b);
            const qsizetype n = std::min(a.size(), b.size());
            // memcmp compares as unsigned bytes, so 0xFF comes after the letters and not before
            // them as a signed char would.
            const int c = std::memcmp(fa.constData(), fb.constData(), std::size_t(n));
            if (c != 0)
                return c < 0;
            // The common part is equal without case, so the shorter name comes first: "b" stands
            // before "B2".
            if (a.size() != b.size())
                return a.size() < b.size();
            // Same letters and same length: the original bytes decide, so "AB" comes before "Ab".
            // Names still equal after this are identical, and their order among themselves cannot
            // be seen.
            return std::memcmp(a.constData(), b.constData(), std::size_t(n)) < 0;
        });
        return v;
    };
    const std::vector<QByteArray> sharing(names.begin() + 5000, names.end());
    // The second member is both the number of names put in front and the index at which sorting
    // begins. The first round sorts only names with the shared start, the second all 10000.
    for (const auto& [input, from] : {std::pair{sharing, 1}, std::pair{names, 0}}) {
        NameList list;
        if (from)
            list.Append("kept", 4); // in front of the names sorted: stays first
        for (const QByteArray& n : input)
            list.Append(n.constData(), std::size_t(n.size()));
        // Only names from this index on may move, so the results are compared with an offset of
        // `from`.
        list.SortFrom(std::size_t(from));
        const std::vector<QByteArray> want = expect(input);
        QCOMPARE(list.Size(), want.size() + std::size_t(from));
        if (from)
            QCOMPARE(QByteArray(list.Name(0), qsizetype(list.Length(0))), QByteArray("kept"));
        for (std::size_t i = 0; i < want.size(); ++i)
            QCOMPARE(QByteArray(list.Name(i + std::size_t(from)), qsizetype(list.Length(i + std::size_t(from)))), want[i]);
    }
}

void TestFiles::enterSubDir_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("injected");
    QTest::addColumn<int>("extra"); // added to the real path length given to the call
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("readOnly"); // left alone: not entered, the seam not asked

    QTest::newRow("folder") << QByteArray("sub") << 0 << 0 << 0 << false;
    QTest::newRow("name not text") << QByteArray("\xff\xfe") << 0 << 0 << 0 << false;
    // Links to folders are refused with the same code as a plain file. The read-only mark stays
    // false even when the link's target is read-only.
    QTest::newRow("link to a folder") << QByteArray("linkdir") << 0 << 0 << 3 << false;
    QTest::newRow("link to a read-only folder") << QByteArray("linkro") << 0 << 0 << 3 << false;
    QTest::newRow("missing") << QByteArray("nope") << 0 << 0 << 2 << false;
    QTest::newRow("a file") << QByteArray("file") << 0 << 0 << 3 << false;
    QTest::newRow("a read-only file") << QByteArray("rofile") << 0 << 0 << 3 << false;
    QTest::newRow("empty name") << QByteArray("") << 0 << 0 << 2 << false;
    QTest::newRow("seam: denied") << QByteArray("sub") << EACCES << 0 << 5 << false;
    // -1 and -2 are not added but select a length of PATH_MAX - 1 or PATH_MAX, so the limit is
    // tested without building a deep tree.
    QTest::newRow("path just fits") << QByteArray("sub") << 0 << -1 << 0 << false;
    QTest::newRow("path one too long") << QByteArray("sub") << 0 << -2 << 206 << false;
    QTest::newRow("read-only folder") << QByteArray("ro") << 0 << 0 << 0 << true;
    // A read-only folder is recognised before the seam and the path limit are consulted, so in
    // this row and the next the call still returns 0.
    QTest::newRow("read-only folder, seam would deny") << QByteArray("ro") << EACCES << 0 << 0 << true;
    QTest::newRow("read-only folder past the path limit") << QByteArray("ro") << 0 << -2 << 0 << true;
}

void TestFiles::enterSubDir()
{
    QFETCH(QByteArray, name);
    QFETCH(int, injected);
    QFETCH(int, extra);
    QFETCH(int, code);
    QFETCH(bool, readOnly);

    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray d = tmp.path();
    Touch(d + "/file");
    Touch(d + "/rofile", 0444);
    MakeDir(d + "/ro", 0555);
    QVERIFY(::symlink("ro", (d + "/linkro").constData()) == 0);
    MakeDir(d + "/sub");
    MakeDir(d + "/\xff\xfe");
    Touch(d + "/sub/inside");
    Touch(d + "/\xff\xfe/inside");
    QVERIFY(::symlink("sub", (d + "/linkdir").constData()) == 0);
    QCOMPARE(SetCurrentDir(d), 0);

    // A marker distinct from any name used here. An empty value could not tell a seam that was not
    // asked from one asked with an empty name.
    QByteArray asked = "not asked";
    if (injected)
        SetChangeDirFault([&](const QByteArray& p) { asked = p; return injected; });
    // extra < 0: the length the walk gives, put at PATH_MAX - 1 (fits) or PATH_MAX (does not).
    const std::size_t length = extra == -1 ? PATH_MAX - 1 : extra == -2 ? PATH_MAX : std::size_t(d.size() + 1 + name.size());
    // Taken before entering, because this handle is the way back to the folder that is about to be
    // left.
    const int parent = CurrentDirHandle();
    QVERIFY(parent >= 0);
    // The guard also closes the handle on the early return below and when a check fails, since a
    // failed QCOMPARE leaves the function.
    const auto closeParent = qScopeGuard([&] { CloseDirHandle(parent); });
    // Both start at -2, which is neither a descriptor nor the -1 that means none, so the checks
    // show that the call wrote them.
    int fd = -2;
    int handle = -2;
    // Starts as the opposite of what is expected, for the same reason.
    bool leftAlone = !readOnly;
    QCOMPARE(EnterSubDir(name.constData(), length, &fd, &handle, &leftAlone), code);
    QCOMPARE(leftAlone, readOnly);
    if (injected)
        QCOMPARE(asked, readOnly ? QByteArray("not asked") : name);
    // Errors and read-only folders end alike for the caller: no handles are given out and the
    // current directory is unchanged. Only the code and the read-only mark tell them apart.
    if (code != 0 || readOnly) {
        QCOMPARE(fd, -1);
        QCOMPARE(handle, -1);
        QCOMPARE(GetCurrentDir(), d); // nothing changed
        return;
    }
    QCOMPARE(GetCurrentDir(), d + '/' + name);
    QCOMPARE(handle, fd); // a readable folder: one handle reads it and is the way back below it
    // The way back leads to the folder left, even after the one entered was moved elsewhere.
    MakeDir(d + "/elsewhere");
    // After this move, ".." of the current directory is "elsewhere", and the old path of the
    // folder no longer exists. Only the parent's handle still leads back to the start.
    QVERIFY(::rename((d + '/' + name).constData(), (d + "/elsewhere/moved").constData()) == 0);
    QCOMPARE(ReturnToDir(parent), 0);
    QCOMPARE(GetCurrentDir(), d);
    // The handle reads the folder entered, and stays open when asked to.
    QVERIFY(fd >= 0);
    WalkReader reader("*");
    NameList files, folders;
    // The last argument asks for the descriptor to stay open. It is the same one as `handle`,
    // which is needed for the return just below, and it is closed once afterwards.
    reader.Read(fd, files, folders, true);
    QCOMPARE(ReturnToDir(handle), 0);
    QCOMPARE(GetCurrentDir(), d + "/elsewhere/moved");
    CloseDirHandle(handle);
    // Only the file counts, as "." and ".." are not reported as names.
    QCOMPARE(files.Size(), std::size_t(1));
    QCOMPARE(QByteArray(files.Name(0)), QByteArray("inside"));
}

void TestFiles::enterSubDirSearchableOnly()
{
    testtree::TempTree tmp;
    QVERIFY(tmp.isValid());
    const QByteArray d = tmp.path();
    // Mode 0311 lets the owner enter the folder and create entries but not list it.
    MakeDir(d + "/xonly", 0311);
    const AsNobody user(d); // root reads every folder
    QCOMPARE(SetCurrentDir(d), 0);
    int fd = -2;
    // As a change of directory allows it: entered, with nothing to read.
    QCOMPARE(EnterSubDir("xonly", std::size_t(d.size()) + 6, &fd), 0);
    // Entering succeeded, but there is no handle for reading, so the caller has to accept -1
    // together with the code 0.
    QCOMPARE(fd, -1);
    QCOMPARE(GetCurrentDir(), d + "/xonly");
    QCOMPARE(SetCurrentDir(".."), 0);
    // Neither readable nor writable: judged read-only by its mode, as a readable one is.
    MakeDir(d + "/none", 0000);
    // Set to false here and true afterwards. The later call for "xonly" has to set it back, which
    // shows that it is written in both cases.
    bool readOnly = false;
    int handle = -2;
    // The code is 0 although the folder is not entered, so a caller has to look at the read-only
    // mark before relying on the current directory.
    QCOMPARE(EnterSubDir("none", std::size_t(d.size()) + 5, &fd, &handle, &readOnly), 0);
    QVERIFY(readOnly);
    QCOMPARE(fd, -1);
    QCOMPARE(handle, -1);
    QCOMPARE(GetCurrentDir(), d);
    // Searchable and writable, not readable: entered, as before.
    QCOMPARE(EnterSubDir("xonly", std::size_t(d.size()) + 6, &fd, &handle, &readOnly), 0);
    QVERIFY(!readOnly);
    QCOMPARE(fd, -1);
    // Unlike a readable folder, this one gives two different answers: nothing to read from, but
    // still a handle that serves as the way back.
    QVERIFY(handle >= 0);
    CloseDirHandle(handle);
    QCOMPARE(GetCurrentDir(), d + "/xonly");
    // Leaves the folder first. The modes are then opened up again, so that both folders can be
    // listed when the tree is cleared away.
    QCOMPARE(SetCurrentDir(".."), 0);
    ::chmod((d + "/xonly").constData(), 0755);
    ::chmod((d + "/none").constData(), 0755);
}

// These tests use no windows, so an application object without a GUI is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
