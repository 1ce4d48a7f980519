#pragma once

#include <QString>

// Why a file could not be read or written, in Russian words for the clerk,
// judged from what the path shows now. Qt's own error texts are English and
// name the system call rather than the cause, so they are only a last resort.
// Each answer is a phrase to follow the file's name: lower case, no full stop.

// Empty when nothing about the path explains a failed read.
QString ReadProblemAt(const QString &path);
// Empty when nothing about the path explains a failed write (then the disk,
// or the system's error text, is to blame).
QString WriteProblemAt(const QString &path);
