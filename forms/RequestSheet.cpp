// The certificate request to the three checking agencies: the landscape job.
// Two copies side by side on every sheet, one sheet for the current surname
// and one more for each former surname the clerk filled in.
#include "forms/Primitives.h"
#include "forms/Sheets.h"
#include "record/ApplicantRecord.h"

namespace {

// The part before the first space; a text that starts with a space has an
// empty first word.
SheetText FirstWord(const SheetText &text)
{
    const qsizetype space = text.Text().indexOf(u' ');
    return space < 0 ? text : text.Slice(0, space);
}

SheetText SurnameOf(const ApplicantRecord &record, RequestVariant variant)
{
    switch (variant) {
    case RequestVariant::FormerSurname1: return FirstWord(FieldText(record, &ApplicantRecord::formerSurname1));
    case RequestVariant::FormerSurname2: return FirstWord(FieldText(record, &ApplicantRecord::formerSurname2));
    case RequestVariant::CurrentSurname: break;
    }
    return FieldText(record, &ApplicantRecord::surname);
}

} // namespace

std::vector<RequestVariant> RequestVariantsOf(const ApplicantRecord &record)
{
    std::vector<RequestVariant> variants{RequestVariant::CurrentSurname};
    // A former surname of spaces only still counts as filled in.
    if (!record.formerSurname1.isEmpty())
        variants.push_back(RequestVariant::FormerSurname1);
    if (!record.formerSurname2.isEmpty())
        variants.push_back(RequestVariant::FormerSurname2);
    return variants;
}

void DrawRequestSheet(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &clock,
                      RequestVariant variant)
{
    DrawRequestCopy(dc, scale, record, clock, 0, variant);
    DrawRequestCopy(dc, scale, record, clock, kRequestCopyOffset, variant);
}

void DrawRequestCopy(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &clock,
                     int xOffset, RequestVariant variant)
{
    const SheetTime now = clock();
    dc.SetViewportOrigin(scale.X(xOffset), 0);

    // Every line of the form is a rule: the bottom edge of a box at x 20, 525 wide.
    const SheetPen pen(dc, scale);

    pen.Label(230, 40, 20, kBold, QStringLiteral("ИЦ ГУВД МО"));
    pen.Label(180, 70, 20, kBold, QStringLiteral("ОСЦ ГИЦ МВД РОССИИ"));
    pen.Label(190, 100, 20, kBold, QStringLiteral("УРАФ ФСБ РОССИИ"));
    // 78 spaces between the two captions.
    pen.Label(20, 142, 16, kNormal,
              QStringLiteral(
                  "Исполнитель                                                                              Тел. №"));
    pen.Rule(20, 140, 525, 20);
    pen.Heading(160, 200, 30, kNormal, SheetText::Spaced(QStringLiteral("ТРЕБОВАНИЕ")));
    // The "c" of "Проcьба" is a Latin letter on the form; it prints the same.
    pen.Label(160, 250, 16, kNormal, QStringLiteral("Проcьба проверить и выдать справку:"));

    pen.Label(20, 312, 16, kNormal, u"1. Фамилия:  " + SurnameOf(record, variant));
    pen.Rule(20, 310, 525, 20);
    pen.Label(20, 342, 16, kNormal,
              u"2. Имя, отчество:  " + FieldText(record, &ApplicantRecord::givenName) + u" "
                  + FieldText(record, &ApplicantRecord::patronymic));
    pen.Rule(20, 340, 525, 20);
    // 50 spaces between the birth date and the next caption; the birth place
    // itself goes on the line below.
    pen.Label(20, 372, 16, kNormal,
              u"3. Дата рождения: " + FieldText(record, &ApplicantRecord::birthDate)
                  + u"                                                  4. Место рождения: ");
    pen.Rule(20, 370, 525, 20);
    pen.Label(20, 402, 16, kNormal, FieldText(record, &ApplicantRecord::birthPlace));
    pen.Rule(20, 400, 525, 20);
    pen.Label(20, 432, 16, kNormal, u"5. Адрес: " + FieldText(record, &ApplicantRecord::residenceLine1));
    pen.Rule(20, 430, 525, 20);
    pen.Label(20, 462, 16, kNormal, FieldText(record, &ApplicantRecord::residenceLine2));
    pen.Rule(20, 460, 525, 20);
    // The current work place is the last one in the list; it alone may wrap,
    // over the two ruled lines kept for it.
    if (!record.workPlaces.empty())
        pen.Wrapped(
            20, 492, 521, 16, kNormal,
            u"6. Место работы и должность: "
                + FieldText(record.workPlaces, record.workPlaces.size() - 1, &WorkPlaceEntry::positionAndPlace));
    else
        pen.Label(20, 492, 16, kNormal, QStringLiteral("6. Место работы и должность: "));
    pen.Rule(20, 490, 525, 20);
    pen.Rule(20, 520, 525, 20);
    pen.Label(20, 572, 16, kNormal, QStringLiteral("7. Справка нужна полная. Выезд за границу."));
    pen.Rule(20, 570, 525, 20);
    pen.Rule(20, 590, 525, 20);
    // 68 spaces between the two captions.
    pen.Label(
        20, 622, 16, kNormal,
        QStringLiteral("Начальник                                                                    Направления"));
    pen.Rule(20, 620, 525, 20);
    pen.Rule(20, 640, 525, 20);
    pen.Rule(20, 643, 525, 20);
    // The date is written in by hand between the quotes: a quote, 10 spaces, a
    // quote and 38 spaces before the printed year.
    pen.Label(20, 682, 16, kNormal,
              QStringLiteral("\"          \"                                      ") + QString::number(YearOf(now))
                  + QStringLiteral(" г."));
    pen.Rule(20, 680, 262, 20);
    pen.Rule(20, 710, 262, 20);
}
