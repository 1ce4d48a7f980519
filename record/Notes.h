#pragma once

#include "record/ApplicantRecord.h"
#include "record/RecordFields.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// Advice for the clerk about texts that look wrong. The fields stay free text:
// a note never changes what is stored or printed, and the clerk may ignore it.

// A date as a clerk writes it, with as much of it as was written. The numbers
// are kept as read, so a date that looks like one but is not in the calendar
// (31.02.2001, 13.1995) can still be pointed out.
struct ClerkDate {
    enum class Precision { Day, Month, Year };

    int year = 0;
    int month = 0; // 0 when only the year is written
    int day = 0;   // 0 unless the precision is Day
    Precision precision = Precision::Year;

    bool IsReal() const;
    // The first and the last day the text can mean; invalid unless IsReal().
    QDate First() const;
    QDate Last() const;

    bool operator==(const ClerkDate &) const = default;
};

// Reads the whole text as a date: ДД.ММ.ГГГГ, ММ.ГГГГ or ГГГГ, day and month
// with one or two digits, "." "/" or "-" as the separator (the same one
// throughout), optionally followed by «г.», «г», «год» or «года». Two-digit
// years are not read: their century would be a guess, and a guess must not
// produce a note. Anything else, month names included, gives nothing.
std::optional<ClerkDate> ReadClerkDate(QStringView text);

// The same forms at the start of a longer text, as in «05.03.2001 г. Москва».
std::optional<ClerkDate> ReadClerkDateAtStart(QStringView text);

// «н.в.», «по н.в.», «по наст. вр.», «по настоящее время» and the like: a work
// place the applicant has not left.
bool IsUntilNow(QStringView text);

struct Note {
    FieldRef where;
    // One short sentence, capitalised, without a full stop.
    QString text;

    bool operator==(const Note &other) const { return where == other.where && text == other.text; }
};

// Which of the record's lists a check reads besides the applicant's own
// fields. No note on one list or on the applicant's fields depends on the
// other list, so a page checks only what it shows: for a record of thousands
// of entries that is the difference between a keystroke and a pause.
enum class CheckedLists { Both, Children, WorkPlaces, None };

// The notes for the record as it would be printed on `printDate`, in the order
// of the fields on the pages: personal data, the passport, the foreign
// passport, the children, the work places.
std::vector<Note> CheckRecord(const ApplicantRecord &record, QDate printDate, CheckedLists lists = CheckedLists::Both);
// The same notes in the same order, each handed to `each` as soon as its
// group (the applicant's own fields, one child, one work place) is done.
void CheckRecordEach(const ApplicantRecord &record, QDate printDate, const std::function<void(const Note &)> &each,
                     CheckedLists lists = CheckedLists::Both);
