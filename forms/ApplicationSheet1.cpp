// The first sheet of the passport application: items 1 to 14 and the table of
// children. The second page of the portrait job.
#include "forms/Primitives.h"
#include "forms/SheetJobs.h"
#include "forms/Sheets.h"
#include "record/ApplicantRecord.h"

#include <algorithm>

namespace {

// The children's table: rows start under its header, the ruled grid below the
// header has a fixed number of rows whatever the list holds.
constexpr int kChildRowTop = 852;
constexpr int kGridTop = 850;
constexpr int kGridBottom = 1050;
constexpr int kGridRowHeight = 20;

using Part = TextPart::Kind;

SheetText SexText(int sex)
{
    // Only the first entry of the list is male; anything else the record may
    // hold (-1 for no choice included) prints as female.
    return SheetText::Of(sex == 0 ? QStringLiteral("           пол:  мужской")
                                  : QStringLiteral("           пол:  женский"),
                         FieldRef::ForApplicant(&ApplicantRecord::sex));
}

} // namespace

void DrawApplicationSheet1(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &)
{
    const SheetPen pen(dc, scale);
    const SheetText sp = u" ";

    pen.Draw({40, 20, 100, 20, kAllEdges});
    pen.Draw({140, 20, 100, 20, kAllEdges});
    pen.Label(400, 20, 18, kBold, QStringLiteral("ВКТ"));
    pen.Heading(220, 60, 18, kBold, QStringLiteral("ЗАЯВЛЕНИЕ О ВЫДАЧЕ ЗАГРАНИЧНОГО ПАСПОРТА"));

    pen.Label(40, 122, 16, kNormal,
              u"1. Фамилия, имя, отчество:  " + FieldText(record, &ApplicantRecord::surname) + sp
                  + FieldText(record, &ApplicantRecord::givenName) + sp
                  + FieldText(record, &ApplicantRecord::patronymic));
    pen.Rule(40, 120, 620, 20);
    // The second former surname is printed only beside a first one, even when
    // it is empty itself.
    if (!record.formerSurname1.isEmpty())
        pen.Label(40, 152, 14, kNormal,
                  u"(" + FieldText(record, &ApplicantRecord::formerSurname1) + u", "
                      + FieldText(record, &ApplicantRecord::formerSurname2) + u")");
    // Crossed by the rule below it, as the form has always been (kOwnLosses).
    // Drawn before item 2, which it stands above: a reader reads the texts in
    // the order drawn.
    pen.Label(300, 169, 10, kNormal,
              SheetText::Form(QStringLiteral("если ранее имели другие фамилии, имя, отчество - укажите их"),
                              kFormerNamesHint));
    pen.Label(40, 182, 16, kNormal,
              u"2. Число, месяц, год рождения:  " + FieldText(record, &ApplicantRecord::birthDate)
                  + SexText(record.sex));
    pen.Rule(40, 150, 620, 20);
    pen.Rule(40, 170, 620, 30);
    pen.Label(700, 170, 10, kNormal, QStringLiteral("мето для фото"));

    pen.Label(40, 202, 16, kNormal, u"3. Место рождения:  " + FieldText(record, &ApplicantRecord::birthPlace));
    // Crossed by the rule below it, as the form has always been (kOwnLosses).
    pen.Label(300, 219, 10, kNormal,
              SheetText::Form(QStringLiteral("республика, край, область, населенный пункт"), kBirthPlaceHint));
    pen.Rule(40, 200, 620, 20);
    pen.Rule(40, 220, 620, 20);

    pen.Label(40, 262, 16, kNormal,
              u"4. Место жительства (регистрации):  " + FieldText(record, &ApplicantRecord::residenceLine1));
    // This hint and the next are crossed by the rules below them (kOwnLosses).
    pen.Label(400, 279, 10, kNormal, SheetText::Form(QStringLiteral("индекс"), kResidenceIndexHint));
    pen.Rule(40, 260, 720, 20);
    pen.Label(40, 282, 16, kNormal, FieldText(record, &ApplicantRecord::residenceLine2));
    pen.Label(400, 299, 10, kNormal,
              SheetText::Form(QStringLiteral("дом, корпус, квартира, телефон"), kResidenceHouseHint));
    pen.Rule(40, 280, 720, 20);

    pen.Label(40, 342, 16, kNormal,
              u"5. Паспорт серии " + FieldText(record, &ApplicantRecord::idSeries) + u",  номер "
                  + FieldText(record, &ApplicantRecord::idNumber));
    pen.Label(40, 362, 16, kNormal,
              u"выдан  " + FieldText(record, &ApplicantRecord::idIssuedOn) + u", "
                  + FieldText(record, &ApplicantRecord::idIssuedBy));
    pen.Rule(40, 340, 720, 20);
    pen.Rule(40, 360, 720, 20);

    {
        // An item's sentence over two lines reads as one.
        const PartScope item = pen.Part(Part::Paragraph);
        pen.Label(40, 412, 16, kNormal,
                  QStringLiteral("6. Гражданство:    Россия     Если одновременно имеете гражданство другого"));
        pen.Label(40, 432, 16, kNormal, QStringLiteral("государства, укажите это:    не имею"));
    }
    pen.Rule(40, 410, 720, 20);
    pen.Rule(40, 430, 720, 20);

    pen.Label(40, 472, 16, kNormal,
              QStringLiteral("7. Цель получения заграничного паспорта:      для временных выездов из РФ"));
    pen.Rule(40, 470, 720, 20);

    pen.Label(
        40, 502, 16, kNormal,
        QStringLiteral("8. Получение паспорта:  первичное,   взамен использованного,   испорченного,    утраченного"));
    pen.Label(300, 519, 10, kNormal, QStringLiteral("нужное подчеркнуть"));

    {
        const PartScope item = pen.Part(Part::Paragraph);
        pen.Label(40, 532, 16, kNormal,
                  QStringLiteral(
                      "9. Был ли у вас за период работы (учебы, службы) оформлен допуск к сведениям особой важности"));
        pen.Label(40, 552, 16, kNormal,
                  u"или секретным сведениям, отнесенным к государственной тайне?       "
                      + FieldText(record, &ApplicantRecord::clearance));
    }
    pen.Rule(40, 550, 720, 20);
    pen.Rule(40, 570, 720, 20);
    pen.Label(
        40, 592, 16, kNormal,
        QStringLiteral("Имеете ли Вы договорные, контрактные обязательства препятствующие выезду за границу? не имею"));
    pen.Rule(40, 610, 720, 20);

    pen.Label(40, 612, 16, kNormal,
              QStringLiteral("10. Имеете ли Вы неисполненные обязательства, наложенные судом?  не имею"));
    pen.Label(40, 642, 16, kNormal,
              QStringLiteral("11. Не уклоняетесь ли Вы от обязательств, наложенных судом?  не уклоняюсь"));
    pen.Rule(40, 650, 720, 20);
    pen.Label(
        40, 672, 16, kNormal,
        QStringLiteral(
            "12. Не осуждены ли Вы за совершение преступления либо привлечены в качестве обвиняемого? не осужден"));
    pen.Rule(40, 670, 720, 20);
    {
        const PartScope item = pen.Part(Part::Paragraph);
        pen.Label(40, 692, 16, kNormal,
                  QStringLiteral(
                      "13. Не призваны ли Вы на военную службу или не направленны ли на альтернативную гражданскую"));
        pen.Label(40, 722, 16, kNormal,
                  QStringLiteral("службу?  (для мужчин в возрасте от 18 до 27 лет)    не призван"));
    }
    pen.Rule(40, 720, 720, 20);

    {
        const PartScope item = pen.Part(Part::Paragraph);
        pen.Label(40, 742, 16, kNormal,
                  QStringLiteral(
                      "14. Прошу внести в заграничный паспорт сведения о моих детях, гражданах Российской Федерации,"));
        pen.Label(40, 762, 16, kNormal, QStringLiteral("в возрасте до 14 лет."));
    }
    pen.Label(40, 782, 16, kNormal,
              QStringLiteral("Прошу выдать заграничные паспорта моим детям (ненужное зачеркнуть)"));
    // The children's table: a reader ties each cell to its column's head.
    {
        const PartScope table = pen.Part(Part::Table);
        {
            const PartScope header = pen.Part(Part::Row);
            pen.HeadLabel(140, 812, 16, kNormal, QStringLiteral("Фамилия, имя, отчество"));
            pen.HeadLabel(540, 812, 16, kNormal, QStringLiteral("Дата и место рождения"));
        }
        pen.Draw({40, 810, 360, 40, {.right = 1, .top = 1, .bottom = 1}});
        pen.Draw({400, 810, 360, 40, {.top = 1, .bottom = 1}});

        // Only the birth column wraps, so it alone moves the next child down. A
        // child without a birth text still takes the line its name is on; the next
        // one would otherwise be printed over it.
        long long lines = 0;
        const std::vector<ChildEntry> &children = record.children;
        for (size_t i = 0; i < children.size(); ++i) {
            const int y = WrappedLineY(kChildRowTop, lines);
            const PartScope row = pen.Part(Part::Row);
            pen.CellLabel(40, y, 16, kNormal, FieldText(children, i, &ChildEntry::fullName));
            lines += std::max(
                1, pen.CellWrapped(402, y, 356, 16, kNormal, FieldText(children, i, &ChildEntry::birthDateAndPlace)));
        }
    }

    // Ruled after the rows so its lines lie over their texts.
    for (int y = kGridTop; y < kGridBottom; y += kGridRowHeight) {
        pen.Draw({40, y, 360, kGridRowHeight, {.right = 1, .top = 1, .bottom = 1}});
        pen.Draw({400, y, 360, kGridRowHeight, {.top = 1, .bottom = 1}});
    }
}
