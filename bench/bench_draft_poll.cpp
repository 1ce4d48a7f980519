// What a draft costs the window's own thread each second: taking the record
// as typed (the page shown written into a copy) and comparing it with what was
// stored and with the last poll's. The encoding and the write are on the
// draft writer's thread and are bench_recordfile's figures.
//   bench_draft_poll [N...]   records of N children and N work places, shown on
//                             the children's page (default: 0 100 1000 10000)
#include "app/MainDialog.h"
#include "app/UserDialogs.h"
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"

#include <QApplication>
#include <QTabBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

template<typename Work> double MedianMs(Work work, int runs = 15)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {0, 100, 1000, 10000};

    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("median of 15 polls, ms, on the children's page\n");
    std::printf("%-24s %10s\n", "children + work places", "poll");
    for (const int n : sizes) {
        const QString path = temp.filePath(QStringLiteral("%1.vkt").arg(n));
        if (!WriteRecordFile(path, FullRecord(n, n)).Ok()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        ApplicantRecord record;
        QtUserDialogs dialogs;
        MainDialog window(record, dialogs);
        window.LoadChosenFile(path);
        window.Tabs()->setCurrentIndex(MainDialog::TabIndex(Tab::Children));
        ApplicantRecord last = window.TypedRecord();
        bool changed = false;
        const double poll = MedianMs([&] {
            ApplicantRecord typed = window.TypedRecord();
            changed = changed || !window.IsStored(typed) || !(typed == last);
            last = std::move(typed);
        });
        if (changed || last.ChildCount() != n) {
            std::fprintf(stderr, "the record as typed is not the one loaded\n");
            return 1;
        }
        std::printf("%-24d %10.3f\n", n, poll);
    }
    return 0;
}
