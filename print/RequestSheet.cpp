// The certificate request to the three checking agencies: the landscape job.
// Two copies side by side on every sheet, one sheet for the current surname
// and one more for each former surname the clerk filled in.
#include "ApplicantRecord.h"
#include "Primitives.h"
#include "Sheets.h"

namespace {

// The part before the first space; a text that starts with a space has an
// empty first word.
QString FirstWord(const QString &text)
{
    const qsizetype space = text.indexOf(u' ');
    return space < 0 ? text : text.first(space);
}

QString SurnameOf(const ApplicantRecord &record, RequestVariant variant)
{
    switch (variant) {
    case RequestVariant::FormerSurname1:
        return FirstWord(record.formerSurname1);
    case RequestVariant::FormerSurname2:
        return FirstWord(record.formerSurname2);
    case RequestVariant::CurrentSurname:
        break;
    }
    return record.surname;
}

void DrawSheet(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &clock,
               RequestVariant variant)
{
    DrawRequestCopy(dc, scale, record, clock, 0, variant);
    DrawRequestCopy(dc, scale, record, clock, kRequestCopyOffset, variant);
}

} // namespace

void DrawRequestPages(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record,
                      const Clock &clock)
{
    DrawSheet(dc, scale, record, clock, RequestVariant::CurrentSurname);
    // A former surname of spaces only still counts as filled in.
    if (!record.formerSurname1.isEmpty()) {
        dc.endPage();
        dc.startPage();
        DrawSheet(dc, scale, record, clock, RequestVariant::FormerSurname1);
    }
    if (!record.formerSurname2.isEmpty()) {
        dc.endPage();
        dc.startPage();
        DrawSheet(dc, scale, record, clock, RequestVariant::FormerSurname2);
    }
}

void DrawRequestCopy(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record,
                     const Clock &clock, int xOffset, RequestVariant variant)
{
    const SheetTime now = clock();
    dc.setViewportOrigin(scale.X(xOffset), 0);

    auto label = [&](int x, int y, int size, int weight, const QString &text) {
        DrawLabel(dc, scale, x, y, size, weight, text);
    };
    // Every line of the form is a rule: the bottom edge of the box alone.
    auto rule = [&](int y, int w = 525) { DrawBoxEdges(dc, scale, 0, 0, 0, 1, 20, y, w, 20); };

    label(230, 40, 20, kBold, QStringLiteral("ИЦ ГУВД МО"));
    label(180, 70, 20, kBold, QStringLiteral("ОСЦ ГИЦ МВД РОССИИ"));
    label(190, 100, 20, kBold, QStringLiteral("УРАФ ФСБ РОССИИ"));
    // 78 spaces between the two captions.
    label(20, 142, 16, kNormal,
          QStringLiteral("Исполнитель                                                                              Тел. №"));
    rule(140);
    label(160, 200, 30, kNormal, QStringLiteral("Т Р Е Б О В А Н И Е"));
    // The "c" of "Проcьба" is a Latin letter on the form; it prints the same.
    label(160, 250, 16, kNormal, QStringLiteral("Проcьба проверить и выдать справку:"));

    label(20, 312, 16, kNormal, QStringLiteral("1. Фамилия:  ") + SurnameOf(record, variant));
    rule(310);
    label(20, 342, 16, kNormal,
          QStringLiteral("2. Имя, отчество:  ") + record.givenName + u' ' + record.patronymic);
    rule(340);
    // 50 spaces between the birth date and the next caption; the birth place
    // itself goes on the line below.
    label(20, 372, 16, kNormal,
          QStringLiteral("3. Дата рождения: ") + record.birthDate
              + QStringLiteral("                                                  4. Место рождения: "));
    rule(370);
    label(20, 402, 16, kNormal, record.birthPlace);
    rule(400);
    label(20, 432, 16, kNormal, QStringLiteral("5. Адрес: ") + record.residenceLine1);
    rule(430);
    label(20, 462, 16, kNormal, record.residenceLine2);
    rule(460);
    // The current work place is the last one in the list; it alone may wrap,
    // over the two ruled lines kept for it.
    if (!record.workPlaces.empty())
        DrawWrapped(dc, scale, 20, 492, 521, 16, kNormal,
                    QStringLiteral("6. Место работы и должность: ") + record.workPlaces.back().positionAndPlace);
    else
        label(20, 492, 16, kNormal, QStringLiteral("6. Место работы и должность: "));
    rule(490);
    rule(520);
    label(20, 572, 16, kNormal, QStringLiteral("7. Справка нужна полная. Выезд за границу."));
    rule(570);
    rule(590);
    // 68 spaces between the two captions.
    label(20, 622, 16, kNormal,
          QStringLiteral("Начальник                                                                    Направления"));
    rule(620);
    rule(640);
    rule(643);
    // The date is written in by hand between the quotes: a quote, 10 spaces, a
    // quote and 38 spaces before the printed year.
    label(20, 682, 16, kNormal,
          QStringLiteral("\"          \"                                      ") + QString::number(YearOf(now))
              + QStringLiteral(" г."));
    rule(680, 262);
    rule(710, 262);
}
