// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window's thread is busy at a stretch while the clerk works on
// a record of N children and N work places (10,000 unless given): turning to
// each list page, deleting a row, turning back, and typing ten letters on
// the first page. Each step's figure is the longest gap between the ticks of
// a timer that wants to fire every millisecond, over the step and the
// 300 ms after it; the letters also give the CPU time they cost.
#include "bench/WindowBench.h"
#include "pages/ControlIds.h"
#include "pages/DialogTemplate.h"
#include "pages/Page.h"
#include "window/MainDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <cstdio>
#include <ctime>

namespace {

double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    ChooseBenchPlatform();
    QApplication app(argc, argv);
    LargeRecordWindow large(argc, argv);
    if (!large.written)
        return 1;
    const int entries = large.entries;
    MainDialog &window = large.window;
    StallMeter meter;
    meter.clock.start();
    meter.last = meter.clock.nsecsElapsed();
    window.LoadChosenFile(large.path);
    meter.Tick();
    const double loadMs = double(meter.longest) / 1e6;
    meter.RunUntil([] { return false; }, 300);

    // One step: its own time and whatever it leaves for the event loop.
    const auto step = [&](const char *what, const std::function<void()> &act) {
        meter.longest = 0;
        meter.last = meter.clock.nsecsElapsed();
        act();
        meter.Tick();
        meter.RunUntil([] { return false; }, 300);
        std::printf("  %s %7.1f ms\n", qPrintable(QString::fromUtf8(what).leftJustified(32, u'.')),
                    double(meter.longest) / 1e6);
    };
    std::printf("record of %d children and %d work places (loaded in %.1f ms)\n", entries, entries, loadMs);
    std::printf("longest stall of the main thread (target at most 100):\n");
    QTabBar *tabs = window.Tabs();
    step("turn to «Дети»", [&] { tabs->setCurrentIndex(MainDialog::TabIndex(Tab::Children)); });
    step("turn to «Места работы»", [&] { tabs->setCurrentIndex(MainDialog::TabIndex(Tab::WorkPlaces)); });
    auto *list = FindControl<QAbstractItemView>(&window, WorkPlacesPageId::List);
    step("select row 5,000", [&] { list->setCurrentIndex(list->model()->index(entries / 2, 0)); });
    step("«Удалить» it", [&] { FindControl<QPushButton>(window.CurrentPage(), WorkPlacesPageId::Delete)->click(); });
    step("turn to «Дети» again", [&] { tabs->setCurrentIndex(MainDialog::TabIndex(Tab::Children)); });
    step("turn to the first page", [&] { tabs->setCurrentIndex(MainDialog::TabIndex(Tab::Personal)); });

    QLineEdit *surname = FindControl<QLineEdit>(&window, PersonalId::Surname);
    surname->setFocus();
    const auto typeTen = [surname] {
        for (QChar c : QStringLiteral("Петровская"))
            QTest::sendKeyEvent(QTest::Click, surname, Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
    step("ten letters into «Фамилия»", typeTen);
    // Without the meter's timer, which costs CPU of its own.
    surname->clear();
    QTest::qWait(300);
    const double cpuBefore = CpuMs();
    typeTen();
    QTest::qWait(300);
    std::printf("ten letters cost %.1f ms of CPU, the 300 ms after them included\n", CpuMs() - cpuBefore);
    return 0;
}
