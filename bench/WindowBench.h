// SPDX-License-Identifier: GPL-3.0-or-later
// What the window benchmarks share: a window that asks nothing, a record of
// thousands of entries, and a meter of how long the window's thread is busy.
#pragma once

#include "record/ApplicantRecord.h"
#include "record/RecordFile.h"
#include "window/MainDialog.h"
#include "window/UserDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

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

inline ApplicantRecord LargeRecord(int entries)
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

// Offscreen unless a display is at hand; called before the application is made.
inline void ChooseBenchPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The window shown over a fresh record, and a record file of N children and N
// work places (N from the command line, 10,000 unless given) for it to load,
// as the clerk would.
struct LargeRecordWindow {
    int entries;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("large.vkt"));
    bool written;
    ApplicantRecord record;
    SilentDialogs dialogs;
    MainDialog window{record, dialogs};

    LargeRecordWindow(int argc, char *argv[])
        : entries(argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000),
          written(WriteRecordFile(path, LargeRecord(entries)).Ok())
    {
        window.show();
    }
};
