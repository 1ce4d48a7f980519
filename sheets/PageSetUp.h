#pragma once

class QPagedPaintDevice;

enum class PrintJobKind { Portrait, Landscape };

// Where a job is drawn.
enum class Paper {
    Chosen,           // a printer: the paper its dialog left, all it can print
    A4WithoutMargins, // the PDF export: the sheet spans the whole A4 page
};

// The one place a page is set up for a job, on a printer or a PDF writer alike:
// size, orientation and margins. It needs only the paged device, so the PDF
// export does not pull the printing libraries in.
void SetUpPage(QPagedPaintDevice &device, PrintJobKind job, Paper paper);
