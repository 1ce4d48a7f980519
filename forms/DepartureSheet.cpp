// The information sheet on a person leaving for abroad: the first page of the
// portrait job.
#include "forms/Primitives.h"
#include "forms/Sheets.h"
#include "record/ApplicantRecord.h"

#include <array>

namespace {

// A text of the right column and the logical position of its cell's top-left corner. The pointer
// refers to a string literal, which lets the whole table be constexpr.
struct Label {
    int x, y;
    const char16_t *text;
};

// The right column: questions the office answers by hand.
constexpr std::array kRightColumn = {
    Label{512, 212, u"Был-ли за границей"},
    Label{512, 232, u"Где"},
    Label{512, 292, u"Когда"},
    Label{512, 312, u"(Последний раз)"},
    Label{512, 332, u"Паспорт ОК"},
    Label{512, 352, u"№"},
    Label{512, 372, u"от"},
    Label{512, 392, u"Прилагается"},
    Label{512, 412, u"Сдан в КУ МИД"},
    Label{512, 432, u"Письмо №"},
    Label{512, 452, u"от"},
    Label{512, 472, u"а) на хранение"},
    Label{512, 492, u"б) на уничтожение"},
    Label{512, 512, u"Выписать новый ОК"},
};

// Stacked rows share their rules: the bottom of the box at y 50, height 20, is the line at y 70
// where the next box begins. Ruling right and bottom is therefore enough for most rows, and no box
// rules x 40 or y 50, so the table stays open at the left and the top.
constexpr Edges kRightBottom{.right = 1, .bottom = 1};
// With only a bottom edge a box is a plain line: {510, 310, 170, 20} rules y 330 from x 510 to
// 680.
constexpr Edges kBottom{.bottom = 1};

// Drawn after every text, so the rules lie over the texts' white cells.
constexpr std::array kGrid = {
    Box{40, 50, 470, 20, kRightBottom},
    Box{40, 70, 350, 40, kRightBottom},
    Box{40, 110, 350, 40, kRightBottom},
    Box{40, 150, 350, 40, kRightBottom},
    Box{40, 190, 470, 40, {.right = 1, .top = 1, .bottom = 1}},
    Box{40, 230, 470, 40, kRightBottom},
    Box{40, 270, 470, 40, kRightBottom},
    Box{40, 310, 470, 80, kRightBottom},
    Box{40, 390, 470, 60, kRightBottom},
    Box{40, 450, 470, 20, kRightBottom},
    Box{40, 470, 470, 20, kRightBottom},
    Box{40, 490, 470, 20, kRightBottom},
    Box{40, 510, 470, 20, kRightBottom},
    Box{510, 50, 170, 160, {.left = 1, .bottom = 1}},
    Box{510, 310, 170, 20, kBottom},
    Box{560, 210, 120, 40, kBottom},
    Box{560, 250, 120, 20, kBottom},
    Box{560, 270, 120, 20, kBottom},
    Box{560, 290, 120, 20, kBottom},
    Box{560, 330, 120, 40, kBottom},
    Box{560, 370, 120, 20, kBottom},
    Box{560, 390, 120, 60, kBottom},
    Box{560, 450, 120, 20, kBottom},
};

// Indexed directly by the record's maritalStatus, so the order is part of the stored value's
// meaning: 2 prints "Женат", 3 "Замужем". Masculine forms stand at even indexes, feminine ones at
// odd.
constexpr std::array kMaritalStatus = {
    u"Семейное положение: Холост",  u"Семейное положение: Не замужем", u"Семейное положение: Женат",
    u"Семейное положение: Замужем", u"Семейное положение: Разведен",   u"Семейное положение: Разведена",
};

// No length is passed, so the literal is read up to its terminating zero.
QString Text(const char16_t *literal)
{
    return QString::fromUtf16(literal);
}

} // namespace

// Draws onto a page the caller has already opened: the texts first, the grid last. Texts start at
// y 52 plus a multiple of 20, two units below a possible rule. Wrapped lines are also 20 units
// apart, so they keep to the same raster; a moved row has to move with its box in kGrid.
void DrawDepartureSheet(DrawDevice &dc, const PageScale &scale, const ApplicantRecord &record, const Clock &clock)
{
    const SheetTime now = clock();
    const SheetPen pen(dc, scale);

    pen.Heading(42, 52, 16, kNormal, QStringLiteral("СВЕДЕНИЯ НА ОТЪЕЗЖАЮЩЕГО ЗА ГРАНИЦУ"));
    pen.Label(392, 52, 18, kBold, QStringLiteral("ВКТ"));
    pen.Label(392, 72, 10, kNormal, QStringLiteral("№ ноты (дела) год"));
    pen.Label(462, 172, 18, kBold, QString::number(YearOf(now)));
    pen.Label(42, 92, 14, kNormal, u"Фамилия: " + FieldText(record, &ApplicantRecord::surname));
    pen.Label(42, 132, 14, kNormal, u"Имя: " + FieldText(record, &ApplicantRecord::givenName));
    pen.Label(42, 172, 14, kNormal, u"Отчество: " + FieldText(record, &ApplicantRecord::patronymic));
    // The caption asks for the place as well, but only the birth date is printed here; the birth
    // place has its own row at y 252.
    pen.Label(42, 192, 14, kNormal, u"Число, место, год рождения: " + FieldText(record, &ApplicantRecord::birthDate));
    pen.Label(42, 252, 14, kNormal, u"Место рождения: " + FieldText(record, &ApplicantRecord::birthPlace));
    // Compared as unsigned: -1 (nothing chosen) prints no line, like 6 and above.
    if (static_cast<unsigned>(record.maritalStatus) < kMaritalStatus.size())
        pen.Label(42, 292, 14, kNormal,
                  SheetText::Of(Text(kMaritalStatus[record.maritalStatus]),
                                FieldRef::ForApplicant(&ApplicantRecord::maritalStatus)));

    // Without children the caption goes out as a plain label. Wrapped text would start with a
    // space and stand slightly further right.
    if (record.children.empty()) {
        pen.Label(42, 312, 14, kNormal, QStringLiteral("Имена и год рождения отъезжающих членов семьи:"));
    } else {
        SheetText family = u"Имена и год рождения отъезжающих членов семьи: ";
        const std::vector<ChildEntry> &children = record.children;
        // Counts the final length up front so that a long list is not regrown for every child. The
        // 3 is the separators added below: one space between name and birth data, then a comma and
        // a space.
        qsizetype characters = family.Text().size();
        for (const ChildEntry &child : children)
            characters += child.fullName.size() + child.birthDateAndPlace.size() + 3;
        family.Reserve(characters, 2 * children.size());
        // The last child is followed by a comma and a space too. DrawWrapped ends its last line at
        // the last word, so the comma prints and the space does not.
        for (size_t i = 0; i < children.size(); ++i) {
            family += FieldText(children, i, &ChildEntry::fullName);
            family += u" ";
            family += FieldText(children, i, &ChildEntry::birthDateAndPlace);
            family += u", ";
        }
        // Starting at x 42, a width of 466 ends at 508, just short of the rule at 510. The box
        // ends at y 390, which leaves room for four lines, at 312, 332, 352 and 372.
        pen.Wrapped(42, 312, 466, 14, kNormal, family);
    }

    // This check also guards the index below: size() - 1 on an empty list would wrap round to a
    // huge value.
    if (record.workPlaces.empty()) {
        pen.Label(42, 392, 14, kNormal, QStringLiteral("Должность и место работы:"));
    } else {
        // Only the last work place in the list is printed. Its box runs from y 390 to 450 and
        // holds three lines, at 392, 412 and 432.
        pen.Wrapped(
            42, 392, 466, 14, kNormal,
            u"Должность и место работы: "
                + FieldText(record.workPlaces, record.workPlaces.size() - 1, &WorkPlaceEntry::positionAndPlace));
    }

    pen.Label(42, 452, 14, kNormal, QStringLiteral("Номер и дата решения"));
    pen.Label(42, 472, 14, kNormal, QStringLiteral("Куда едет, на какой срок"));
    pen.Label(42, 492, 14, kNormal, QStringLiteral("Кем командирован"));
    pen.Label(42, 512, 14, kNormal, QStringLiteral("Цель поездки"));
    for (const Label &row : kRightColumn)
        pen.Label(row.x, row.y, 14, kNormal, Text(row.text));

    for (const Box &box : kGrid)
        pen.Draw(box);
}
