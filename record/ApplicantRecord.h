#pragma once

#include <QString>
#include <vector>

struct ChildEntry {
    QString fullName;
    QString birthDateAndPlace;

    bool operator==(const ChildEntry &) const = default;
};

struct WorkPlaceEntry {
    QString startedOn;
    QString leftOn;
    QString positionAndPlace;
    QString address;

    bool operator==(const WorkPlaceEntry &) const = default;
};

// Everything the program knows about the one applicant. Texts hold only
// characters that Windows-1251 can store (the file is written in it); the
// integers are indices into the page's drop-down lists and are kept as given,
// including -1 (no selection) and values outside the lists.
//
// The lists are vectors, so a count can never disagree with its entries. Their
// writers (the list pages' commit, the file reader) never edit them in place:
// they build a new list and replace the old one whole.
struct ApplicantRecord {
    QString surname;
    QString formerSurname1;
    QString formerSurname2;
    QString givenName;
    QString patronymic;
    int maritalStatus = 0;
    int sex = 0;
    QString clearance;
    QString birthDate;
    QString birthPlace;
    QString residenceLine1;
    QString residenceLine2;
    QString idSeries;
    QString idNumber;
    QString idIssuedOn;
    QString idIssuedBy;
    QString fpSeries;
    QString fpNumber;
    QString fpIssuedOn;
    QString fpIssuedBy;
    std::vector<ChildEntry> children;
    std::vector<WorkPlaceEntry> workPlaces;

    int ChildCount() const { return static_cast<int>(children.size()); }
    int WorkPlaceCount() const { return static_cast<int>(workPlaces.size()); }

    bool operator==(const ApplicantRecord &) const = default;
};

// The state the main window starts from: everything empty or 0, except that
// the clearance reads "Нет".
void ResetRecord(ApplicantRecord &record);
