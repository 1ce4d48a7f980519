#pragma once

#include "record/Failure.h"

#include <QPageLayout>
#include <QRectF>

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
