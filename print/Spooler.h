#pragma once

#include "Failure.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QPrinter;

// Hands finished jobs to CUPS ourselves. Qt's own CUPS engine submits the job
// but drops the spooler's answer, so a refused job would look printed.
namespace Spooler {

using JobOptionList = std::vector<std::pair<QByteArray, QByteArray>>;

// Whether a queue of that name exists on the CUPS server in use
// (CUPS_SERVER and the client configuration decide which one).
bool QueueExists(const QString &queue);

// The job options a print dialog left on `printer` (media, copies, sides,
// orientation and the driver options the clerk chose).
JobOptionList JobOptions(QPrinter &printer);

// Submits the drawn document at `file` to `queue` under `title`. A refusal
// carries the spooler's own words in its detail.
Result<> Submit(const QString &queue, const QString &file, const QString &title, const JobOptionList &options);

} // namespace Spooler
