#pragma once

#include <QString>

#include <optional>

// Without a display Qt's platform plugin ends the program with an abort and
// five lines of English. The window asks first, the way Qt will choose its
// platform (-platform, QT_QPA_PLATFORM, a Wayland session, DISPLAY): the
// sentence for FailCommand when none of the platforms Qt would try can reach
// its display, nothing when one can (or when Qt would take a platform that
// needs no display). Call before any application object exists.
std::optional<QString> MissingDisplay(int argc, char *argv[]);
