// The whole search command, click to count line, on a tree given on the command line:
//   bench_search DIR MASK [RUNS]
// Prints the best of RUNS (warm) in milliseconds, with the memo's own share after the command
// returns (the queued lines going into the document). bench_search.sh runs the peers.
#include "Dialogs.h"
#include "Project1.h"
#include "TApplication.h"
#include "TMemo.h"
#include "Unit7.h"
#include "ui_Unit7.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_search DIR MASK [RUNS]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString mask = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    StartUp();
    int boxes = 0;
    SetMessageHook([&](const TMsgRecord&) { ++boxes; });
    Form7->ui->Edit1->setText(mask);
    Form7->ui->Edit2->setText(dir);

    double best = 1e300, bestFlush = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        Form7->SpeedButton1Click();
        const double click = t.nsecsElapsed() / 1e6;
        t.restart();
        const int lines = Form7->ui->Memo1->LineCount(); // brings the queued lines in
        const double flush = t.nsecsElapsed() / 1e6;
        if (lines != FoundCount || boxes != 0) {
            std::fprintf(stderr, "unexpected result: %d lines, %d found, %d boxes\n", lines, FoundCount, boxes);
            return 1;
        }
        best = std::min(best, click);
        bestFlush = std::min(bestFlush, flush);
    }
    std::printf("found=%d click_ms=%.1f memo_fill_ms=%.1f\n", FoundCount, best, bestFlush);
    ShutDown();
    return 0;
}
