// The second thread that decodes pictures ahead of the first paint: every queued picture is
// decoded exactly once, by whichever thread gets to it first, and what the window shows is the
// same as without it.
#include "Controls.h"
#include "FontMapping.h"
#include "Prefetch.h"
#include "TApplication.h"
#include "TForm.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// A decoding job that can be held on the second thread until the test lets it go.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::atomic<bool> entered{false};

    std::function<QImage()> Job(QColor colour)
    {
        return [this, colour] {
            entered = true;
            opened.wait();
            QImage img(4, 4, QImage::Format_RGB32);
            img.fill(colour);
            return img;
        };
    }
    void WaitEntered()
    {
        QTRY_VERIFY_WITH_TIMEOUT(entered.load(), 5000);
    }
};

std::function<QImage()> Counted(std::atomic<int>& runs, std::thread::id& ranOn, QColor colour)
{
    return [&runs, &ranOn, colour] {
        ++runs;
        ranOn = std::this_thread::get_id();
        QImage img(2, 2, QImage::Format_RGB32);
        img.fill(colour);
        return img;
    };
}

// A window with a stretched picture, an icon at its own size, and a hidden picture.
struct PictureForm : TForm {
    TImage* back = new TImage(this);
    TImage* icon = new TImage(this);
    TImage* hidden = new TImage(this);
    PictureForm()
    {
        setClientSize(QSize(240, 130));
        back->setGeometry(0, 0, 240, 130);
        back->setStretch(true);
        back->setPicture(QStringLiteral(":/art/background.jpg"));
        icon->setGeometry(10, 10, 48, 48);
        icon->setIconSize(48);
        icon->setPicture(QStringLiteral(":/art/dest_desktop.ico"));
        hidden->setGeometry(100, 10, 34, 22);
        hidden->setPicture(QStringLiteral(":/art/btn_close_lit.jpg"));
        hidden->hide();
        FinishLayout();
    }
};

} // namespace

class PrefetchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { new TApplication; }
    void cleanupTestCase() { delete Application; }
    void cleanup() { Prefetch::Finish(); }

    void eachPictureIsDecodedOnceByWhoeverComesFirst();
    void aPictureBeingDecodedIsWaitedFor();
    void aPictureNotYetBegunIsDecodedByTheTaker();
    void theSameKeyIsQueuedOnce();
    void unclaimedAndFinishedQueuesAreDropped();
    void aWindowLooksTheSameWithItsPicturesDecodedAhead();
    void freeingAnotherWindowKeepsAWindowsQueue();
    void whatTheFirstPaintLeftIsDropped();
    void fontsWorkWithTheConfigurationLoadedAhead();
    void theMainWindowsStretchedPictureIsBegunWhileItIsBuilt();
};

void PrefetchTest::eachPictureIsDecodedOnceByWhoeverComesFirst()
{
    constexpr int kCount = 40;
    std::atomic<int> runs[kCount];
    std::thread::id ranOn[kCount];
    for (int i = 0; i < kCount; ++i) {
        runs[i] = 0;
        Prefetch::QueuePicture(QStringLiteral("p%1").arg(i), Counted(runs[i], ranOn[i], QColor::fromHsv(i * 9, 255, 255)));
    }
    // Taken in the reverse order, so that some are taken before the thread gets to them.
    for (int i = kCount - 1; i >= 0; --i) {
        const std::optional<QImage> img = Prefetch::TakePicture(QStringLiteral("p%1").arg(i));
        QVERIFY(img.has_value());
        QCOMPARE(img->pixel(1, 1), QColor::fromHsv(i * 9, 255, 255).rgb());
    }
    for (int i = 0; i < kCount; ++i)
        QCOMPARE(runs[i].load(), 1);
    QCOMPARE(Prefetch::Pending(), 0);
    QVERIFY(!Prefetch::TakePicture(QStringLiteral("p0")).has_value()); // taken once only
}

void PrefetchTest::aPictureBeingDecodedIsWaitedFor()
{
    Gate gate;
    Prefetch::QueuePicture(QStringLiteral("slow"), gate.Job(Qt::red));
    gate.WaitEntered();
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.open.set_value();
    });
    const std::optional<QImage> img = Prefetch::TakePicture(QStringLiteral("slow"));
    opener.join();
    QVERIFY(img.has_value());
    QCOMPARE(img->size(), QSize(4, 4));
    QCOMPARE(img->pixelColor(0, 0), QColor(Qt::red));
}

void PrefetchTest::aPictureNotYetBegunIsDecodedByTheTaker()
{
    Gate gate;
    Prefetch::QueuePicture(QStringLiteral("blocker"), gate.Job(Qt::blue));
    gate.WaitEntered(); // the second thread is held
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    Prefetch::QueuePicture(QStringLiteral("next"), Counted(runs, ranOn, Qt::green));
    const std::optional<QImage> img = Prefetch::TakePicture(QStringLiteral("next"));
    QVERIFY(img.has_value());
    QCOMPARE(img->pixelColor(0, 0), QColor(Qt::green));
    QCOMPARE(runs.load(), 1);
    QCOMPARE(ranOn, std::this_thread::get_id());
    gate.open.set_value();
    QCOMPARE(Prefetch::TakePicture(QStringLiteral("blocker"))->pixelColor(0, 0), QColor(Qt::blue));
}

void PrefetchTest::theSameKeyIsQueuedOnce()
{
    Gate gate;
    Prefetch::QueuePicture(QStringLiteral("blocker"), gate.Job(Qt::blue));
    gate.WaitEntered();
    std::atomic<int> first{0}, second{0};
    std::thread::id a, b;
    Prefetch::QueuePicture(QStringLiteral("twice"), Counted(first, a, Qt::green));
    Prefetch::QueuePicture(QStringLiteral("twice"), Counted(second, b, Qt::yellow));
    QCOMPARE(Prefetch::Pending(), 2);
    gate.open.set_value();
    QCOMPARE(Prefetch::TakePicture(QStringLiteral("twice"))->pixelColor(0, 0), QColor(Qt::green));
    Prefetch::TakePicture(QStringLiteral("blocker"));
    Prefetch::Finish();
    QCOMPARE(first.load(), 1);
    QCOMPARE(second.load(), 0);
}

void PrefetchTest::unclaimedAndFinishedQueuesAreDropped()
{
    for (const bool finish : {false, true}) {
        Gate gate;
        Prefetch::QueuePicture(QStringLiteral("blocker"), gate.Job(Qt::blue));
        gate.WaitEntered();
        std::atomic<int> runs{0};
        std::thread::id ranOn;
        Prefetch::QueuePicture(QStringLiteral("unwanted"), Counted(runs, ranOn, Qt::green));
        if (finish) {
            std::thread opener([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                gate.open.set_value();
            });
            Prefetch::Finish(); // lets the running one end, drops the rest
            opener.join();
        } else {
            Prefetch::Drop({QStringLiteral("unwanted")});
            QCOMPARE(Prefetch::Pending(), 1); // the other one stays
            gate.open.set_value();
            QVERIFY(Prefetch::TakePicture(QStringLiteral("blocker")).has_value());
            Prefetch::Finish();
        }
        QCOMPARE(runs.load(), 0);
        QVERIFY(!Prefetch::TakePicture(QStringLiteral("unwanted")).has_value());
        QCOMPARE(Prefetch::Pending(), 0);
    }
}

void PrefetchTest::aWindowLooksTheSameWithItsPicturesDecodedAhead()
{
    QImage plain;
    {
        PictureForm form;
        plain = form.grab().toImage();
    } // its pictures are released with it
    PictureForm form;
    PrefetchPictures(&form);
    QCOMPARE(Prefetch::Pending(), 2); // the hidden picture is left for when it is shown
    const QImage ahead = form.grab().toImage();
    QCOMPARE(Prefetch::Pending(), 0); // both taken by the paint: the keys agree
    QCOMPARE(ahead, plain);
    QVERIFY(!form.hidden->Decoded());
}

void PrefetchTest::freeingAnotherWindowKeepsAWindowsQueue()
{
    auto* shown = new PictureForm;
    shown->grab(); // its pictures are decoded and held
    Gate gate;
    Prefetch::QueuePicture(QStringLiteral("blocker"), gate.Job(Qt::blue));
    gate.WaitEntered();
    struct OtherForm : TForm {
        TImage* image = new TImage(this);
        OtherForm()
        {
            setClientSize(QSize(60, 40));
            image->setGeometry(0, 0, 60, 40);
            image->setStretch(true);
            image->setPicture(QStringLiteral(":/art/title_bar.jpg"));
            FinishLayout();
        }
    } next;
    const QStringList queued = PrefetchPictures(&next);
    QCOMPARE(queued.size(), 1);
    delete shown; // releases the pictures nobody holds, and must leave the queue alone
    QCOMPARE(Prefetch::Pending(), 2);
    gate.open.set_value();
    Prefetch::TakePicture(QStringLiteral("blocker"));
    next.grab();
    QCOMPARE(Prefetch::Pending(), 0);
}

void PrefetchTest::whatTheFirstPaintLeftIsDropped()
{
    PictureForm form;
    form.Show(); // queues the shown pictures (and the icon is queued when it is set)
    form.icon->hide(); // hidden before the first paint: its picture is never taken
    QVERIFY(Prefetch::Pending() >= 1);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(Prefetch::Pending(), 0);
    form.close();
}

void PrefetchTest::fontsWorkWithTheConfigurationLoadedAhead()
{
    // main() began loading the configuration before the application object, as the program does.
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Liberation Sans")));
    for (const char* layoutFamily : {"MS Sans Serif", "Monotype Corsiva", "Small Fonts"}) {
        const QFont font = LayoutFont(QString::fromLatin1(layoutFamily), -11);
        QCOMPARE(QFontInfo(font).pixelSize(), 11);
        QVERIFY(QFontMetrics(font).inFont(QChar(0x0457))); // Cyrillic yi
    }
}

// Built as a layout builds it: size, then picture, then stretch.
struct MainForm : TForm {
    TImage* back = new TImage(this);
    inline static int queuedDuringBuild = -1;
    MainForm()
    {
        setClientSize(QSize(240, 130));
        back->setGeometry(0, 0, 240, 130);
        back->setPicture(QStringLiteral(":/art/background.jpg"));
        back->setStretch(true);
        queuedDuringBuild = Prefetch::Pending();
        FinishLayout();
    }
};

void PrefetchTest::theMainWindowsStretchedPictureIsBegunWhileItIsBuilt()
{
    QImage plain;
    {
        MainForm reference;
        plain = reference.grab().toImage();
    }
    Prefetch::Finish();
    MainForm* main = nullptr;
    Application->CreateForm(main);
    QCOMPARE(MainForm::queuedDuringBuild, 1); // begun before the layout was finished
    const QImage early = main->grab().toImage();
    QCOMPARE(Prefetch::Pending(), 0); // taken by the paint: the key is the one it asks for
    QCOMPARE(early, plain);
    delete main;
}

int main(int argc, char** argv)
{
    Prefetch::StartFontConfiguration();
    QApplication app(argc, argv);
    PrefetchTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_prefetch.moc"
