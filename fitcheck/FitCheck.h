#pragma once

#include "draw/SheetText.h"
#include "forms/SheetTime.h"
#include "record/RecordFields.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

struct ApplicantRecord;

// A text of the record that will not be readable on paper, found by drawing
// both jobs with the real font and looking at what lands where.
struct FitFinding {
    enum class Kind {
        OffSheet,  // lies wholly or partly below (or right of) the sheet
        CutAtEdge, // runs past the sheet's right edge
        Covered,   // a later text's opaque cell lies over it
        Crossed,   // a later rule runs through it
    };

    Kind kind = Kind::Covered;
    // The sheet, counted over both jobs as SheetsOf lists them.
    int page = 0;
    QString sheet;   // its name, «Заявление, лист 1»
    QString excerpt; // the affected text, shortened
    // The fields of the record whose text is lost, in the order drawn; none
    // for a text of the form itself. The finding is gathered by the first.
    std::vector<FieldRef> sources;
    // Where on the sheet, in logical units (SheetInfo::size).
    QRectF area;

    // One line for the clerk: the sheet, where from, the text and what happens to it.
    QString Text() const;
};

// What of `record` the sheets printed with `clock` will lose, one finding per
// field or entry and sheet, in the order of the pages and of the drawing.
// Overlaps the empty form has already are the form's own and never reported.
std::vector<FitFinding> CheckFit(const ApplicantRecord &record, const Clock &clock);

// The first `most` findings of CheckFit, and how many there are: a record of
// thousands of entries loses thousands of them, and a terminal shows a few.
struct FitFindings {
    std::vector<FitFinding> first;
    size_t count = 0;
};
FitFindings CheckFitFirst(const ApplicantRecord &record, const Clock &clock, size_t most);

// CheckFit's findings, in its order, each handed to `found` as soon as nothing
// later can add to it, while the sheets are still being measured: a record of
// hundreds of thousands of entries is checked without holding its findings.
// Returns how many there were.
size_t CheckFitEach(const ApplicantRecord &record, const Clock &clock,
                    const std::function<void(const FitFinding &)> &found);

// A text of the form itself lost on paper by the form alone (a rule, the
// form's own texts, the sheet's edge), not by a text of the record.
struct FormLoss {
    FormTextId text; // which of the form's named texts, if any
    FitFinding::Kind kind;
    QString sheet;
    QString excerpt;
};
// Every such loss on `record`'s sheets, those the form is known to have
// (kOwnLosses, which the check passes over) included.
std::vector<FormLoss> FormTextLosses(const ApplicantRecord &record, const Clock &clock);
