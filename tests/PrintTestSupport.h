#pragma once

// Printers for tests of the printing layer and the window: PDF files in
// place of real printers.
#include "print/PrintJobs.h"

#include <QPrinter>

#include <memory>
#include <optional>
#include <vector>

// A printer that prints into the PDF file at `path`, as a print dialog
// pointed at "Print to file" would give.
inline std::unique_ptr<QPrinter> PdfFilePrinter(const QString &path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    return printer;
}

// Scripted printer choices: a PDF file for each job, or nothing (cancel).
class ScriptedChooser : public PrinterChooser {
public:
    std::vector<std::optional<QString>> answers;
    std::vector<PrintJobKind> asked;

    std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind job, int) override
    {
        const size_t i = asked.size();
        asked.push_back(job);
        if (i >= answers.size() || !answers[i])
            return nullptr;
        return PdfFilePrinter(*answers[i]);
    }
};
