#pragma once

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
    // Counted over both jobs: 0 to 2 the portrait sheets, then the request sheets.
    int page = 0;
    QString sheet;   // «Заявление, лист 1»
    QString excerpt; // the affected text, shortened
    // The fields of the record whose text is lost, in the order drawn; none
    // for a text of the form itself. The finding is gathered by the first.
    std::vector<FieldRef> sources;
    // Where on the sheet, in logical units (800 x 1131 portrait, 1131 x 800 landscape).
    QRectF area;

    // One line for the clerk: the sheet, where from, the text and what happens to it.
    QString Text() const;
};

// What the clerk calls page `page` (counted as FitFinding::page) of a record
// with `requestPages` request sheets: «Заявление, лист 2».
QString SheetName(int page, int requestPages);

// Every page's logical size, in the order of the findings' pages.
std::vector<QSizeF> SheetSizes(const ApplicantRecord &record);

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
