#pragma once

#include "record/Failure.h"

#include <QPageLayout>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;

enum class PrintJobKind { Portrait, Landscape };

// Where a job is drawn.
enum class Paper {
    Chosen,           // a printer: the paper its dialog left, all it can print
    A4WithoutMargins, // the PDF export: the sheet spans the whole A4 page
};

// The one place a page is set up for a job, on a printer or a PDF writer alike:
// size, orientation and margins. It needs only the paged device, so the PDF
// export does not pull the printing libraries in. Returns the printable area
// in device pixels when the job is to be drawn inside part of the paint
// rectangle, an empty rectangle when it fills it. Its corner is exactly where
// the margins put it, fractions of a pixel included, as the paint
// rectangle's corner is for a job that fills it; its size is whole pixels.
QRectF SetUpPage(QPagedPaintDevice &device, PrintJobKind job, Paper paper);

// The page of the PDF export: A4 in the job's orientation, without margins.
QPageLayout A4PageWithoutMargins(PrintJobKind job);

// Why the area a printer says it prints on `layout`'s paper (its minimum
// margins) cannot hold a sheet, in a sentence that gives the area and the
// paper in millimetres; empty when it can. A broken driver file (PPD) gives
// an area of no size, one turned inside out, or one reaching past the paper's
// edge, and the sheet would come out as a dot, upside down or cut off. An area
// less than half the paper's width or height is refused too: the sheet would
// be shrunk past reading.
QString PrintableAreaProblem(const QPageLayout &layout);
