#pragma once

#include "record/Failure.h"

#include <QString>

#include <optional>

#include <sys/types.h>

// Why a file could not be read or written, in Russian words for the clerk.
// Qt's and the system's own error texts are English and name the system call
// rather than the cause, so they are only a last resort, kept as the detail.
// Each cause is a phrase to follow the file's name: lower case, no full stop.

// How long a named pipe or a socket may keep the program waiting: for its
// next bytes when read, for a reader or for room when written. A writer or
// reader that never came, or stopped, is told apart from a slow one.
inline constexpr int kStreamWaitSeconds = 10;

// Where a write to `path` lands: the path itself, or where the symbolic
// links at it lead, followed as a shell's redirection follows them (a link to
// nothing names the file a write makes).
QString WrittenPath(const QString &path);
// Why no write may follow the symbolic link at `path`: one in a sticky folder
// that anyone may write to (/tmp), owned neither by this user nor by the
// folder's owner, may have been left there to make the program overwrite one
// of the user's files; the kernel's protected_symlinks refuses the same.
// Checked for every link on the way; empty when nothing stands in the way.
QString ForeignLinkProblem(const QString &path);

// Empty when nothing about the path explains a failed read. A file or folder
// on the way that this user may not read is named with its owner, group and
// mode, and the clerk is told whom to ask: records live in folders shared by
// several clerks, where the answer is a colleague, not the administrator.
QString ReadProblemAt(const QString &path);
// Empty when nothing about the path explains a failed write (then the disk,
// or the system's error text, is to blame).
QString WriteProblemAt(const QString &path);

// A user as the system knows them: the login name, and the full name where
// the account has one (the first part of its comment field; empty when it is
// only the login again).
struct Account {
    QString login;
    QString fullName;
};
// The account of `uid`, when the system has one.
std::optional<Account> AccountOf(uid_t uid);
// The login name of `uid`, or its number when the system has no name for it.
QString UserName(uid_t uid);
// The name of the group `gid`, or its number.
QString GroupName(gid_t gid);

// The one wording of a failed write to `path` that ended in `errnoValue`
// (0 when the failing call did not say): the window, the command line, the
// record save and every other output say the same for the same cause. When
// the error is one without words of its own, what the path shows now is
// asked (WriteProblemAt), and the system's text becomes the detail.
Failure WriteFailure(const QString &path, int errnoValue);
