#pragma once

#include "record/Failure.h"

#include <QString>

// Why a file could not be read or written, in Russian words for the clerk.
// Qt's and the system's own error texts are English and name the system call
// rather than the cause, so they are only a last resort, kept as the detail.
// Each cause is a phrase to follow the file's name: lower case, no full stop.

// Empty when nothing about the path explains a failed read.
QString ReadProblemAt(const QString &path);
// Empty when nothing about the path explains a failed write (then the disk,
// or the system's error text, is to blame).
QString WriteProblemAt(const QString &path);

// The one wording of a failed write to `path` that ended in `errnoValue`
// (0 when the failing call did not say): the window, the command line, the
// record save and every other output say the same for the same cause. When
// the error is one without words of its own, what the path shows now is
// asked (WriteProblemAt), and the system's text becomes the detail.
Failure WriteFailure(const QString &path, int errnoValue);
