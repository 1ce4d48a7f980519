// libFuzzer target: a record as loaded from any bytes, drawn on every sheet
// of both jobs. The layout's arithmetic (rows below rows, wrapped lines, the
// scale) must stay defined for any record: the build checks float-to-int
// conversions and integer overflow. Two devices: a 600 dpi A4 page, and one
// of the largest size a device can report, where rows a little below the
// page already leave the range of int.
#include "draw/RecordingDevice.h"
#include "forms/PageScale.h"
#include "forms/SheetJobs.h"
#include "fuzz/FuzzChecks.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// The recording device measures a character as half its cell; at a cell of
// millions of pixels the product is taken in 64 bits and held within int,
// as a real device's measure would be.
class WideRecordingDevice : public RecordingDevice {
public:
    using RecordingDevice::RecordingDevice;
    int MeasureText(const QString &text) override
    {
        const qint64 width = qint64(MeasuredText(text).size()) * (CurrentFont().cellHeight / 2);
        return int(std::min<qint64>(width, INT_MAX));
    }
};

SheetTime FixedClock()
{
    return 1709596800; // 2024-03-05 00:00 UTC
}

// The calls of one job: a document of `pages` pages, and the font and pen in
// effect before it back in effect after it.
void CheckJob(const RecordingDevice &dc, int pages)
{
    using Op = RecordingDevice::Op;
    const auto &calls = dc.Calls();
    REQUIRE(!calls.empty());
    REQUIRE(calls.front().op == Op::StartDoc);
    REQUIRE(calls.back().op == Op::EndDoc);
    REQUIRE(dc.PageCount() == pages);
    bool open = false;
    int parts = 0; // the sheet's parts begun and not ended: each page ends them all
    for (const auto &c : calls) {
        if (c.op == Op::StartPage) {
            REQUIRE(!open);
            open = true;
        } else if (c.op == Op::EndPage) {
            REQUIRE(open);
            REQUIRE(parts == 0);
            open = false;
        } else if (c.op != Op::StartDoc && c.op != Op::EndDoc) {
            REQUIRE(open);
            parts += c.op == Op::BeginPart ? 1 : c.op == Op::EndPart ? -1 : 0;
            REQUIRE(parts >= 0);
        }
    }
    REQUIRE(!open);
    REQUIRE(dc.CurrentFont() == FontChoice{});
    REQUIRE(dc.CurrentPen() == PenChoice{});
}

void DrawBothJobs(int width, int height, const ApplicantRecord &record)
{
    {
        WideRecordingDevice dc(width, height);
        REQUIRE(DrawJob(dc, PrintJobKind::Portrait, record, &FixedClock).Ok());
        CheckJob(dc, SheetCount(record, PrintJobKind::Portrait));

        // The work places' dates stand at x 42 of the last sheet, row below
        // row: the rows far down the list, past the end of int, stay in order.
        const PageScale scale = PageScale::Portrait(width, height);
        int rows = 0;
        int lastY = INT_MIN;
        for (const auto &t : dc.Texts())
            if (t.page == 2 && t.x == scale.X(42) && t.font.cellHeight == scale.Y(13)) {
                REQUIRE(t.y >= lastY);
                lastY = t.y;
                ++rows;
            }
        REQUIRE(rows == qsizetype(record.workPlaces.size()));
    }
    {
        WideRecordingDevice dc(height, width);
        REQUIRE(DrawJob(dc, PrintJobKind::Landscape, record, &FixedClock).Ok());
        CheckJob(dc, 1 + !record.formerSurname1.isEmpty() + !record.formerSurname2.isEmpty());
        REQUIRE(dc.PageCount() == SheetCount(record, PrintJobKind::Landscape));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ApplicantRecord record = RecordBefore();
    if (!DecodeRecord(bytes, record).Ok())
        return 0;
    DrawBothJobs(4960, 7016, record);
    DrawBothJobs(INT_MAX, INT_MAX, record);
    return 0;
}
