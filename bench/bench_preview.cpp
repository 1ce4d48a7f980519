// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window's thread is busy at a stretch when the clerk presses
// «Просмотр» on a record of N children and N work places (10,000 unless
// given), then «Вперёд» while the check still runs. A timer that wants to
// fire every millisecond measures the gaps between its ticks: the longest
// gap is the longest the window could not answer the clerk.
#include "bench/WindowBench.h"
#include "pages/ControlIds.h"
#include "pages/DialogTemplate.h"
#include "window/MainDialog.h"
#include "window/PreviewWindow.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

#include <cstdio>

int main(int argc, char *argv[])
{
    ChooseBenchPlatform();
    QApplication app(argc, argv);
    LargeRecordWindow large(argc, argv);
    if (!large.written)
        return 1;
    const int entries = large.entries;
    MainDialog &window = large.window;
    // Opening the file (as after «Загрузить» and the file dialog): the
    // longest stall over the load and the 300 ms after it.
    StallMeter meter;
    meter.clock.start();
    meter.RunUntil([] { return false; }, 300);
    meter.longest = 0;
    meter.last = meter.clock.nsecsElapsed();
    window.LoadChosenFile(large.path);
    meter.Tick();
    meter.RunUntil([] { return false; }, 300);
    const double openMs = double(meter.longest) / 1e6;

    std::printf("record of %d children and %d work places\n", entries, entries);
    std::printf("opening the file: longest stall %.1f ms (target at most 100)\n", openMs);
    meter.longest = 0;
    meter.last = meter.clock.nsecsElapsed();
    FindControl<QPushButton>(&window, MainId::Preview)->click();
    meter.Tick();
    PreviewWindow *preview = window.Preview();
    const double clickMs = double(meter.longest) / 1e6;
    // «Вперёд» at once, while the check runs: how soon is the next page drawn?
    QElapsedTimer sinceNext;
    sinceNext.start();
    preview->findChild<QPushButton *>(QStringLiteral("next"))->click();
    meter.Tick();
    double nextShownMs = -1;
    double checkedMs = -1;
    const double ran = meter.RunUntil(
        [&] {
            if (nextShownMs < 0 && !preview->PageImage().isNull())
                nextShownMs = double(sinceNext.nsecsElapsed()) / 1e6;
            if (checkedMs < 0 && preview->Checked())
                checkedMs = double(sinceNext.nsecsElapsed()) / 1e6;
            return nextShownMs >= 0 && checkedMs >= 0;
        },
        60000);
    // The findings list is laid out in batches after the check: scroll it to
    // its end and let it settle.
    QListView *list = preview->FindingsList();
    const double untilChecked = double(meter.longest) / 1e6;
    meter.RunUntil([] { return false; }, 1500);
    const double layingOut = double(meter.longest) / 1e6;
    list->scrollToBottom();
    meter.Tick();
    meter.RunUntil([] { return false; }, 500);
    // Closed and pressed again: what the first showing of a preview costs
    // (the style, the fonts, the printer's page) is paid only once.
    const double longestFirst = double(meter.longest) / 1e6;
    const int rows = list->model()->rowCount();
    preview->close();
    meter.RunUntil([] { return false; }, 300);
    meter.longest = 0;
    meter.last = meter.clock.nsecsElapsed();
    FindControl<QPushButton>(&window, MainId::Preview)->click();
    meter.Tick();
    const double againMs = double(meter.longest) / 1e6;
    PreviewWindow *second = window.Preview();
    meter.RunUntil([second] { return second->Checked(); }, 60000);
    meter.RunUntil([] { return false; }, 1000);
    const double longestAgain = double(meter.longest) / 1e6;
    std::printf("«Просмотр» pressed: %.1f ms until the preview was up (pressed again: %.1f ms)\n", clickMs, againMs);
    std::printf("«Вперёд» pressed at once: page 2 drawn after %.0f ms\n", nextShownMs);
    std::printf("check done after %.0f ms (%d rows in the findings list)\n", checkedMs, rows);
    std::printf("longest stall of the main thread: %.1f ms, pressed again %.1f ms (target at most 100)\n", longestFirst,
                longestAgain);
    std::printf("  (longest up to the check's arrival %.1f ms, while the list is laid out %.1f ms)\n", untilChecked,
                layingOut);
    (void)ran;
    return 0;
}
