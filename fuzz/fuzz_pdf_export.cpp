// libFuzzer target: the PDF writer on records of random texts and lists,
// made from the input rather than read from a file, so that any characters
// (Cyrillic, other scripts, lone surrogates, code points the face lacks) and
// any lengths reach the layout, the face subset and the text strings. The
// document is written in memory; it must be whole: every object the
// cross-reference table names starts where the table says, the table is where
// the trailer says, and there are as many pages as both jobs have sheets.
#include "draw/PageSetUp.h"
#include "draw/SheetFonts.h"
#include "forms/SheetJobs.h"
#include "fuzz/FuzzChecks.h"
#include "pdf/PdfDevice.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

SheetTime FixedClock()
{
    return 1709596800; // 2024-03-05 00:00 UTC
}

// Mostly letters the clerk types (Latin, Cyrillic, digits, spaces and
// punctuation), now and then any code point at all, lone surrogates included.
QString RandomText(FuzzedDataProvider &in)
{
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, in.ConsumeBool() ? 12 : 400);
    QString text;
    for (size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        const uint8_t b = in.ConsumeIntegral<uint8_t>();
        if (b < 0x80)
            text += QChar(char16_t(b < 0x20 ? u' ' : b));
        else if (b < 0xF0)
            text += QChar(char16_t(0x0410 + (b - 0x80) % 64));
        else if (const char32_t c = in.ConsumeIntegralInRange<char32_t>(1, 0x10FFFF); QChar::requiresSurrogates(c))
            text += QString::fromUcs4(&c, 1);
        else
            text += QChar(char16_t(c));
    }
    return text;
}

ApplicantRecord RandomRecord(FuzzedDataProvider &in)
{
    ApplicantRecord r;
    ResetRecord(r);
    for (const auto &field : kApplicantTexts)
        r.*field.member = RandomText(in);
    for (const auto &field : kApplicantIntegers)
        r.*field.member = in.ConsumeIntegral<int>();
    r.children.resize(in.ConsumeIntegralInRange<size_t>(0, 24));
    for (ChildEntry &child : r.children)
        for (const auto &field : kChildTexts)
            child.*field.member = RandomText(in);
    r.workPlaces.resize(in.ConsumeIntegralInRange<size_t>(0, 30));
    for (WorkPlaceEntry &place : r.workPlaces)
        for (const auto &field : kWorkPlaceTexts)
            place.*field.member = RandomText(in);
    return r;
}

// The decimal number at `at` in `pdf`, or -1.
qint64 NumberAt(const QByteArray &pdf, qsizetype at)
{
    qsizetype end = at;
    while (end < pdf.size() && pdf[end] >= '0' && pdf[end] <= '9')
        ++end;
    bool ok = false;
    const qint64 value = pdf.sliced(at, end - at).toLongLong(&ok);
    return ok ? value : -1;
}

void CheckDocument(const QByteArray &pdf, int pages)
{
    REQUIRE(pdf.startsWith("%PDF-"));
    REQUIRE(pdf.endsWith("\n%%EOF\n"));
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    REQUIRE(startxref > 0);
    const qint64 table = NumberAt(pdf, startxref + 10);
    REQUIRE(table > 0 && table < startxref);
    REQUIRE(pdf.sliced(table).startsWith("xref\n0 "));
    const qint64 objects = NumberAt(pdf, table + 7);
    REQUIRE(objects > 3);
    // Each entry is 20 bytes: a 10-digit offset, the generation, 'n' or 'f'.
    const qsizetype entries = pdf.indexOf('\n', table + 7) + 1;
    for (qint64 object = 1; object < objects; ++object) {
        const qsizetype entry = entries + 20 * object;
        REQUIRE(entry + 20 <= startxref);
        const qint64 offset = NumberAt(pdf, entry);
        REQUIRE(offset > 0 && offset < table);
        REQUIRE(pdf.sliced(offset).startsWith(QByteArray::number(object) + " 0 obj\n"));
    }
    REQUIRE(pdf.count("/Type /Page\n") == pages);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The export draws off screen, as the command line does.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    if (!CheckSheetFace()) {
        std::fprintf(stderr, "the sheets' face (Arial or Liberation Sans) is missing\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const ApplicantRecord record = RandomRecord(in);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        PdfDevice device(&buffer, kJobName);
        device.SetPageLayout(A4PageWithoutMargins(PrintJobKind::Portrait));
        REQUIRE(DrawJob(device, PrintJobKind::Portrait, record, &FixedClock).Ok());
        device.SetPageLayout(A4PageWithoutMargins(PrintJobKind::Landscape));
        REQUIRE(DrawJob(device, PrintJobKind::Landscape, record, &FixedClock).Ok());
        REQUIRE(device.Finish().Ok());
    }
    CheckDocument(buffer.data(),
                  SheetCount(record, PrintJobKind::Portrait) + SheetCount(record, PrintJobKind::Landscape));
    return 0;
}
