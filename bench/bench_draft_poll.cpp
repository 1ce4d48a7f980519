// What a draft costs the window's own thread each second: taking the record
// as typed (the page shown written into a copy) and comparing it with what was
// stored and with the last poll's. The encoding and the write are on the
// draft writer's thread and are bench_recordfile's figures.
//   bench_draft_poll [N...]   records of N children and N work places, shown on
//                             the children's page (default: 0 100 1000 10000)
#include "bench/BenchSupport.h"
#include "record/RecordFile.h"
#include "tests/RecordFixtures.h"
#include "window/MainDialog.h"
#include "window/UserDialogs.h"

#include <QApplication>
#include <QTabBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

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
