// The second sheet of the passport application: the work history, the
// employer's certification, the passport already held, the applicant's
// signature and the office's lines. The last page of the portrait job.
#include "forms/Primitives.h"
#include "forms/Sheets.h"
#include "record/ApplicantRecord.h"

#include <algorithm>
#include <array>

namespace {

// The work table: rows start under its header, the ruled grid below the
// header has a fixed number of rows whatever the list holds.
constexpr int kWorkRowTop = 162;
constexpr int kGridTop = 160;
constexpr int kGridBottom = 560;
constexpr int kGridRowHeight = 20;

// One grid row at y 0: the two date columns, the position and the address.
constexpr std::array kGridRow = {
    Box{40, 0, 65, kGridRowHeight, {.right = 1, .top = 1, .bottom = 1}},
    Box{105, 0, 65, kGridRowHeight, kAllEdges},
    Box{170, 0, 360, kGridRowHeight, kAllEdges},
    Box{530, 0, 230, kGridRowHeight, {.left = 1, .top = 1, .bottom = 1}},
};

using Part = TextPart::Kind;

} // namespace

void DrawApplicationSheet2(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &clock)
{
    const SheetTime now = clock();
    const QString year = QString::number(YearOf(now));
    const SheetPen pen(dc, scale);

    {
        const PartScope item = pen.Part(Part::Paragraph);
        pen.Label(40, 50, 16, kNormal,
                  QStringLiteral(
                      "15. Выписка из трудовой книжки о трудовой деятельности за последние 10 лет (включая учебу"));
        pen.Label(40, 70, 16, kNormal, QStringLiteral("в учебных заведениях и военную службу):"));
    }

    // The work table: a reader ties each cell to its column's head. The head
    // is two rows: «Месяц и год» over the two dates, the other two heads
    // through both rows. Its texts stand apart on the sheet, so they are
    // drawn in the order the head reads.
    {
        const PartScope table = pen.Part(Part::Table);
        {
            const PartScope header = pen.Part(Part::Row);
            pen.HeadLabel(50, 102, 16, kNormal, QStringLiteral("Месяц и год"), 2, 1);
            {
                const PartScope cell = pen.Part(Part::HeaderCell, 1, 2);
                pen.Label(180, 102, 16, kNormal, QStringLiteral("Должность и место работы с указанием"));
                pen.Label(180, 122, 16, kNormal, QStringLiteral("Министерства (ведомства) без сокращений"));
            }
            pen.HeadLabel(542, 102, 16, kNormal, QStringLiteral("Место нахождения (адрес)"), 1, 2);
        }
        {
            const PartScope header = pen.Part(Part::Row);
            pen.HeadLabel(40, 142, 16, kNormal, QStringLiteral("поступл."));
            pen.HeadLabel(107, 142, 16, kNormal, QStringLiteral("ухода."));
        }
        pen.Draw({40, 100, 130, 60, {.right = 1, .top = 1, .bottom = 1}});
        pen.Draw({170, 100, 360, 60, kAllEdges});
        pen.Draw({530, 100, 230, 60, {.top = 1, .bottom = 1}});

        // A row is as tall as the taller of its two wrapped cells; the dates stay on
        // its first line. A row with both wrapped cells empty still takes the line
        // of its dates, so the next one is not printed over it.
        long long lines = 0;
        const std::vector<WorkPlaceEntry> &places = record.workPlaces;
        for (size_t i = 0; i < places.size(); ++i) {
            const int y = WrappedLineY(kWorkRowTop, lines);
            const PartScope row = pen.Part(Part::Row);
            pen.CellLabel(42, y, 13, kNormal, FieldText(places, i, &WorkPlaceEntry::startedOn));
            pen.CellLabel(107, y, 13, kNormal, FieldText(places, i, &WorkPlaceEntry::leftOn));
            const int position
                = pen.CellWrapped(172, y, 356, 13, kNormal, FieldText(places, i, &WorkPlaceEntry::positionAndPlace));
            const int address
                = pen.CellWrapped(532, y, 226, 13, kNormal, FieldText(places, i, &WorkPlaceEntry::address));
            lines += std::max({1, position, address});
        }
    }

    // Ruled after the rows so its lines lie over their texts.
    for (int y = kGridTop; y < kGridBottom; y += kGridRowHeight)
        for (Box cell : kGridRow) {
            cell.y = y;
            pen.Draw(cell);
        }

    pen.Label(
        40, 562, 16, kNormal,
        QStringLiteral("Сведения, указанные в заявлении, сверены с паспортом, военным билетом и трудовой книжкой"));
    pen.Label(40, 615, 16, kNormal, QStringLiteral("%1.%2.%3 г.").arg(DayOf(now)).arg(MonthOf(now)).arg(YearOf(now)));
    {
        const PartScope caption = pen.Part(Part::Paragraph);
        pen.Label(300, 632, 16, kNormal,
                  QStringLiteral("Подпись, фамилия, инициалы, должность руководителя, заверяющего"));
        pen.Label(300, 652, 16, kNormal, QStringLiteral("заявление. Телефон:"));
    }
    pen.Label(40, 642, 18, kBold, QStringLiteral("М.П."));
    pen.Rule(40, 612, 720, 20);

    pen.Label(40, 712, 16, kNormal, QStringLiteral("16. Имею заграничный паспорт:"));
    pen.Label(400, 712, 16, kNormal, u"серия: " + FieldText(record, &ApplicantRecord::fpSeries));
    pen.Rule(40, 710, 720, 20);
    pen.Label(400, 732, 16, kNormal, u"номер: " + FieldText(record, &ApplicantRecord::fpNumber));
    pen.Rule(400, 730, 360, 20);
    pen.Label(40, 752, 16, kNormal, u"выдан: " + FieldText(record, &ApplicantRecord::fpIssuedOn));
    pen.Label(400, 752, 16, kNormal, u"кем: " + FieldText(record, &ApplicantRecord::fpIssuedBy));
    pen.Rule(40, 750, 720, 20);

    // The paragraph's own line count moves nothing: the blocks below stay put.
    pen.Wrapped(40, 780, 720, 18, kBold,
                QStringLiteral("Я предупрежден, что сообщение ложных сведений в заявлении или предоставление "
                               "поддельных документов, влечет ответственность, установленную законодательством"));

    // 27 spaces before the year, 52 before the caption.
    pen.Label(40, 872, 16, kNormal,
              QStringLiteral("                           ") + year + QStringLiteral(" г.")
                  + QStringLiteral("                                                    (подпись заявителя)"));
    pen.Rule(40, 870, 720, 20);
    // 27 spaces before the year.
    pen.Label(40, 912, 16, kNormal,
              QStringLiteral("Дата приема документов                           ") + year + QStringLiteral(" г."));
    pen.Rule(40, 910, 580, 20);
    pen.Label(40, 932, 16, kNormal, QStringLiteral("Регистрационный номер"));
    pen.Rule(40, 930, 580, 20);
    pen.Label(40, 952, 16, kNormal, QStringLiteral("Подпись работника ДКС"));
    pen.Rule(40, 950, 580, 20);
    // 3 spaces before "серия", 29 between it and "номер".
    pen.Label(
        40, 992, 16, kNormal,
        QStringLiteral("Серия и номер выданного заграничного паспорта   серия                             номер"));
    pen.Rule(40, 990, 720, 20);
    // 31 spaces, "200", 4 spaces.
    pen.Label(40, 1012, 16, kNormal, QStringLiteral("                               200    года (дата его выдачи)"));
    pen.Rule(40, 1010, 580, 20);
}
