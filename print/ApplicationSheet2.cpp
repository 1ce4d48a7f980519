// The second sheet of the passport application: the work history, the
// employer's certification, the passport already held, the applicant's
// signature and the office's lines. The last page of the portrait job.
#include "ApplicantRecord.h"
#include "Primitives.h"
#include "Sheets.h"

#include <algorithm>
#include <array>

namespace {

// The work table: rows start under its header, the ruled grid below the
// header has a fixed number of rows whatever the list holds.
constexpr int kWorkRowTop = 162;
constexpr int kGridTop = 160;
constexpr int kGridBottom = 560;
constexpr int kGridRowHeight = 20;

struct Cell {
    int x, w;
    int left, right, top, bottom;
};

// One grid row: the two date columns, the position and the address.
constexpr std::array kGridRow = {
    Cell{40, 65, 0, 1, 1, 1},
    Cell{105, 65, 1, 1, 1, 1},
    Cell{170, 360, 1, 1, 1, 1},
    Cell{530, 230, 1, 0, 1, 1},
};

} // namespace

void DrawApplicationSheet2(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record,
                           const Clock &clock)
{
    const SheetTime now = clock();
    const QString year = QString::number(YearOf(now));
    auto label = [&](int x, int y, int size, int weight, const QString &text) {
        DrawLabel(dc, scale, x, y, size, weight, text);
    };
    // A rule: the bottom edge of the box alone, one line at y + h.
    auto rule = [&](int x, int y, int w, int h) { DrawBoxEdges(dc, scale, 0, 0, 0, 1, x, y, w, h); };

    label(40, 50, 16, kNormal,
          QStringLiteral("15. Выписка из трудовой книжки о трудовой деятельности за последние 10 лет (включая учебу"));
    label(40, 70, 16, kNormal, QStringLiteral("в учебных заведениях и военную службу):"));
    label(50, 102, 16, kNormal, QStringLiteral("Месяц и год"));
    label(40, 142, 16, kNormal, QStringLiteral("поступл."));
    label(107, 142, 16, kNormal, QStringLiteral("ухода."));
    label(180, 102, 16, kNormal, QStringLiteral("Должность и место работы с указанием"));
    label(180, 122, 16, kNormal, QStringLiteral("Министерства (ведомства) без сокращений"));
    label(542, 102, 16, kNormal, QStringLiteral("Место нахождения (адрес)"));
    DrawBoxEdges(dc, scale, 0, 1, 1, 1, 40, 100, 130, 60);
    DrawBoxEdges(dc, scale, 1, 1, 1, 1, 170, 100, 360, 60);
    DrawBoxEdges(dc, scale, 0, 0, 1, 1, 530, 100, 230, 60);

    // A row is as tall as the taller of its two wrapped cells; the dates stay on
    // its first line. A row with both wrapped cells empty still takes the line
    // of its dates, so the next one is not printed over it.
    int lines = 0;
    for (const WorkPlaceEntry &place : record.workPlaces) {
        const int y = kWorkRowTop + kWrappedLineStep * lines;
        label(42, y, 13, kNormal, place.startedOn);
        label(107, y, 13, kNormal, place.leftOn);
        const int position = DrawWrapped(dc, scale, 172, y, 356, 13, kNormal, place.positionAndPlace);
        const int address = DrawWrapped(dc, scale, 532, y, 226, 13, kNormal, place.address);
        lines += std::max({1, position, address});
    }

    // Ruled after the rows so its lines lie over their texts.
    for (int y = kGridTop; y < kGridBottom; y += kGridRowHeight)
        for (const Cell &c : kGridRow)
            DrawBoxEdges(dc, scale, c.left, c.right, c.top, c.bottom, c.x, y, c.w, kGridRowHeight);

    label(40, 562, 16, kNormal,
          QStringLiteral("Сведения, указанные в заявлении, сверены с паспортом, военным билетом и трудовой книжкой"));
    label(40, 615, 16, kNormal,
          QStringLiteral("%1.%2.%3 г.").arg(DayOf(now)).arg(MonthOf(now)).arg(YearOf(now)));
    label(300, 632, 16, kNormal, QStringLiteral("Подпись, фамилия, инициалы, должность руководителя, заверяющего"));
    label(300, 652, 16, kNormal, QStringLiteral("заявление. Телефон:"));
    label(40, 642, 18, kBold, QStringLiteral("М.П."));
    rule(40, 612, 720, 20);

    label(40, 712, 16, kNormal, QStringLiteral("16. Имею заграничный паспорт:"));
    label(400, 712, 16, kNormal, QStringLiteral("серия: ") + record.fpSeries);
    rule(40, 710, 720, 20);
    label(400, 732, 16, kNormal, QStringLiteral("номер: ") + record.fpNumber);
    rule(400, 730, 360, 20);
    label(40, 752, 16, kNormal, QStringLiteral("выдан: ") + record.fpIssuedOn);
    label(400, 752, 16, kNormal, QStringLiteral("кем: ") + record.fpIssuedBy);
    rule(40, 750, 720, 20);

    // The paragraph's own line count moves nothing: the blocks below stay put.
    DrawWrapped(dc, scale, 40, 780, 720, 18, kBold,
                QStringLiteral("Я предупрежден, что сообщение ложных сведений в заявлении или предоставление "
                               "поддельных документов, влечет ответственность, установленную законодательством"));

    // 27 spaces before the year, 52 before the caption.
    label(40, 872, 16, kNormal,
          QStringLiteral("                           ") + year + QStringLiteral(" г.")
              + QStringLiteral("                                                    (подпись заявителя)"));
    rule(40, 870, 720, 20);
    // 27 spaces before the year.
    label(40, 912, 16, kNormal, QStringLiteral("Дата приема документов                           ") + year + QStringLiteral(" г."));
    rule(40, 910, 580, 20);
    label(40, 932, 16, kNormal, QStringLiteral("Регистрационный номер"));
    rule(40, 930, 580, 20);
    label(40, 952, 16, kNormal, QStringLiteral("Подпись работника ДКС"));
    rule(40, 950, 580, 20);
    // 3 spaces before "серия", 29 between it and "номер".
    label(40, 992, 16, kNormal,
          QStringLiteral("Серия и номер выданного заграничного паспорта   серия                             номер"));
    rule(40, 990, 720, 20);
    // 31 spaces, "200", 4 spaces.
    label(40, 1012, 16, kNormal, QStringLiteral("                               200    года (дата его выдачи)"));
    rule(40, 1010, 580, 20);
}
