// The advisory notes of a record of N children and N work places, every
// entry drawing a note: their peak memory gathered into one list (as the
// window takes them) against each handed over as soon as its entry is done
// (as --check writes them). Each way in a process of its own, so that each
// peak is its own.
//
//   bench_notes [N]        (200,000 unless given)
#include "record/Notes.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/resource.h>

namespace {

ApplicantRecord RecordOf(int entries)
{
    ApplicantRecord r;
    ResetRecord(r);
    r.surname = QStringLiteral("Иванов");
    r.givenName = QStringLiteral("Иван");
    r.birthDate = QStringLiteral("01.01.1970");
    r.maritalStatus = 2;
    r.sex = 0;
    for (int k = 0; k < entries; ++k) {
        // Older than 14; left before starting: a note each.
        r.children.push_back({QStringLiteral("Иванов Сын %1").arg(k), QStringLiteral("01.01.2000 Москва")});
        r.workPlaces.push_back({QStringLiteral("01.01.2001"), QStringLiteral("01.01.2000"),
                                QStringLiteral("Инженер %1").arg(k), QStringLiteral("Москва")});
    }
    return r;
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    const bool asChild = argc > 2 && (argv[1] == std::string_view("gather") || argv[1] == std::string_view("stream"));
    const int entries = asChild ? std::atoi(argv[2]) : argc > 1 ? std::atoi(argv[1]) : 200000;
    const QDate printDate(2024, 3, 5);
    if (asChild) {
        const ApplicantRecord record = RecordOf(entries);
        const long before = PeakKiB();
        size_t count = 0;
        if (argv[1] == std::string_view("gather")) {
            count = CheckRecord(record, printDate).size();
        } else {
            CheckRecordEach(record, printDate, [&count](const Note &) { ++count; });
        }
        std::printf("%zu %ld %ld\n", count, before, PeakKiB());
        return 0;
    }
    QCoreApplication app(argc, argv);
    std::printf("%d children and %d work places:\n", entries, entries);
    for (const char *way : {"gather", "stream"}) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(way), QString::number(entries)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return 1;
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        std::printf("%-7s %s notes: peak %.1f MiB, of which the record %.1f MiB, the notes %.1f MiB\n", way,
                    figures.value(0).constData(), figures.value(2).toDouble() / 1024,
                    figures.value(1).toDouble() / 1024,
                    (figures.value(2).toDouble() - figures.value(1).toDouble()) / 1024);
    }
    return 0;
}
