// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window's thread is busy at a stretch when the clerk presses
// «Просмотр» on a record of N children and N work places (10,000 unless
// given), then «Вперёд» while the check still runs. A timer that wants to
// fire every millisecond measures the gaps between its ticks: the longest
// gap is the longest the window could not answer the clerk.
#include "app/MainDialog.h"
#include "app/PreviewWindow.h"
#include "app/UserDialogs.h"
#include "pages/ControlIds.h"
#include "pages/DialogTemplate.h"
#include "record/ApplicantRecord.h"
#include "record/RecordFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Answers nothing: the benchmark asks no question.
class SilentDialogs : public UserDialogs {
public:
    std::optional<QString> AskOpenPath() override { return std::nullopt; }
    std::optional<QString> AskSavePath(const QString &) override { return std::nullopt; }
    void RememberRecordFile(const QString &) override { }
    bool ConfirmExit() override { return true; }
    void ShowError(const QString &, const QString &) override { }
    void ShowNotice(const QString &, const QString &) override { }
    std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind, int) override { return nullptr; }
};

ApplicantRecord LargeRecord(int entries)
{
    ApplicantRecord record;
    ResetRecord(record);
    record.surname = QStringLiteral("Иванова");
    record.givenName = QStringLiteral("Анна");
    record.birthDate = QStringLiteral("01.02.1980");
    for (int i = 0; i < entries; ++i) {
        record.children.push_back({QStringLiteral("Ребёнок номер %1").arg(i), QStringLiteral("01.01.2000 г. Москва")});
        record.workPlaces.push_back({QStringLiteral("01.2001"), QStringLiteral("02.2002"),
                                     QStringLiteral("Инженер отдела %1 ООО «Ромашка»").arg(i),
                                     QStringLiteral("г. Москва, ул. Ленина, д. %1").arg(i)});
    }
    return record;
}

// Runs the event loop until `done` holds (or `limit` ms pass), noting the
// longest gap between the ticks of a 1 ms timer; what `step` does synchronously
// counts as one stall.
struct StallMeter {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;

    void Tick()
    {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
    double RunUntil(const std::function<bool()> &done, int limit)
    {
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [this] { Tick(); });
        ticks.start();
        const qint64 start = clock.nsecsElapsed();
        while (!done() && clock.nsecsElapsed() - start < qint64(limit) * 1000000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Tick();
        return double(clock.nsecsElapsed() - start) / 1e6;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    // Loaded from a file, as the clerk would: the window starts on a fresh record.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.vkt"));
    if (!WriteRecordFile(path, LargeRecord(entries)).Ok())
        return 1;
    ApplicantRecord record;
    SilentDialogs dialogs;
    MainDialog window(record, dialogs);
    window.show();
    window.LoadChosenFile(path);
    StallMeter meter;
    meter.clock.start();
    meter.RunUntil([] { return false; }, 300);

    std::printf("record of %d children and %d work places\n", entries, entries);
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
