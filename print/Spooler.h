#pragma once

#include "record/Failure.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <chrono>
#include <utility>
#include <vector>

// Hands finished jobs to CUPS ourselves. Qt's own CUPS engine submits the job
// but drops the spooler's answer, so a refused job would look printed.
namespace Spooler {

using JobOptionList = std::vector<std::pair<QByteArray, QByteArray>>;

// How long one exchange with the scheduler (connecting, asking about a queue,
// handing over a job) may take before it is given up on, however slowly the
// scheduler answers: 25 seconds (the clerk hears back within 30), or the
// whole seconds in BLANKIR_CUPS_TIMEOUT when that is set and shorter (tests
// use a short one).
int SchedulerTimeoutSeconds();

using Clock = std::chrono::steady_clock;

// While one lives, the whole unattended print gets SchedulerTimeoutSeconds()
// from its start: every exchange ends by then, however much of its own time
// is left. One at a time.
class WholePrint {
public:
    WholePrint();
    ~WholePrint();
    WholePrint(const WholePrint &) = delete;
    WholePrint &operator=(const WholePrint &) = delete;

    Clock::time_point End() const { return end_; }

private:
    Clock::time_point end_;
};

// Whether `queue` can take a job now, on the CUPS server in use (CUPS_SERVER
// and the client configuration decide which one). The causes tell apart a
// scheduler that is not running or does not answer, a queue that does not
// exist, one that refuses jobs and one that is stopped; the detail carries
// CUPS's own words where it has any.
Result<> CheckQueue(const QString &queue);

// Whether the CUPS server in use (as libcups finds it: CUPS_SERVER, the
// client configuration, else this machine's socket or localhost) takes a
// connection within a second. False when libcups cannot be loaded.
bool ServerAnswers();
// The same for `server`, written as CUPS_SERVER is: a socket's path, or a
// host with an optional port ("localhost:631", "[::1]:631"). For tests.
bool ServerAnswersAt(const QString &server);

// What a print dialog leaves on a printer that CUPS is to be told.
struct JobSettings {
    QString media; // the page size's key, "A4"
    int copies = 1;
    bool collate = false;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QStringList driverOptions; // name, value, name, value... as the dialog's properties left them
};

// The settings a print dialog left on `printer`.
JobSettings SettingsOf(QPrinter &printer);

// The CUPS job options for those settings: media, copies, sides, orientation
// and the driver options the clerk chose.
JobOptionList JobOptions(const JobSettings &settings);

// Submits the drawn document, read from `document` (open for reading, at its
// start) to its end, to `queue` under `title`, and
// succeeds only once the scheduler has answered for the whole document and,
// asked again, holds the job with it. A refusal carries the spooler's own
// words in its detail.
Result<> Submit(const QString &queue, QIODevice &document, const QString &title, const JobOptionList &options);

} // namespace Spooler
