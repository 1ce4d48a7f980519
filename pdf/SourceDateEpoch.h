#pragma once

#include "record/Failure.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <optional>

// The first second of the year 10000: a PDF date has four digits for the year.
inline constexpr qint64 kYear10000Seconds = 253402300800;

// SOURCE_DATE_EPOCH as the reproducible-builds convention has it: nothing when
// it is not set; else ASCII digits alone (no sign, no space, no exponent),
// seconds since 1970 before the year 10000. A value that breaks this is
// refused rather than ignored: the convention asks for that, and the PDF
// would otherwise carry today's date, against the caller's intent.
inline Result<std::optional<qint64>> SourceDateEpoch()
{
    if (!qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH"))
        return std::optional<qint64>();
    const QByteArray value = qgetenv("SOURCE_DATE_EPOCH");
    const bool digits = !value.isEmpty() && value.size() <= 12
        && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    const qint64 seconds = digits ? value.toLongLong() : -1;
    if (seconds < 0 || seconds >= kYear10000Seconds)
        return Failure{QStringLiteral("переменная окружения SOURCE_DATE_EPOCH=«%1» не годится: в ней должно быть "
                                      "число секунд с 1970 года, одни цифры, не дальше 9999 года")
                           .arg(QString::fromLocal8Bit(value)),
                       {}};
    return std::optional<qint64>(seconds);
}
