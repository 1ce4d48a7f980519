#include "FieldPages.h"

#include "ApplicantRecord.h"
#include "DialogTemplate.h"
#include "Templates.h"
#include "TextInput.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Edits 1011 to 1015 hold these five names, in record order.
constexpr QString ApplicantRecord::*kNames[] = {
    &ApplicantRecord::surname, &ApplicantRecord::formerSurname1, &ApplicantRecord::formerSurname2,
    &ApplicantRecord::givenName, &ApplicantRecord::patronymic,
};

// Edits 1019 to 1022.
constexpr QString ApplicantRecord::*kBirthAndResidence[] = {
    &ApplicantRecord::birthDate, &ApplicantRecord::birthPlace, &ApplicantRecord::residenceLine1,
    &ApplicantRecord::residenceLine2,
};

// The combo boxes' items; an item's index is the value the record keeps.
const QStringList kMaritalStatuses = {
    QStringLiteral("Холост"),    QStringLiteral("Не замужем"), QStringLiteral("Женат"),
    QStringLiteral("Замужем"),   QStringLiteral("Разведен"),   QStringLiteral("Разведена"),
};
const QStringList kSexes = {QStringLiteral("Мужской"), QStringLiteral("Женский")};

void Select(QComboBox *combo, int index)
{
    // An index outside the list (from a file) shows no selection, and the
    // next commit stores -1.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace

PersonalPage::PersonalPage(ApplicantRecord &record, QWidget *parent)
    : Page(record, kPersonalTemplate, parent)
{
    Combo(1017)->addItems(kMaritalStatuses);
    Combo(1016)->addItems(kSexes);

    Select(Combo(1016), record.sex);
    Select(Combo(1017), record.maritalStatus);
    Edit(1018)->setText(record.clearance);
    for (int i = 0; i < 5; ++i)
        Edit(1011 + i)->setText(record.*kNames[i]);
    for (int i = 0; i < 4; ++i)
        Edit(1019 + i)->setText(record.*kBirthAndResidence[i]);
}

void PersonalPage::Commit()
{
    record.sex = Combo(1016)->currentIndex();
    record.maritalStatus = Combo(1017)->currentIndex();
    record.clearance = CommittedText(Edit(1018));
    for (int i = 0; i < 5; ++i)
        record.*kNames[i] = CommittedText(Edit(1011 + i));
    for (int i = 0; i < 4; ++i)
        record.*kBirthAndResidence[i] = CommittedText(Edit(1019 + i));
}

QLineEdit *PersonalPage::Edit(int id) const
{
    return FindControl<QLineEdit>(this, id);
}

QComboBox *PersonalPage::Combo(int id) const
{
    return FindControl<QComboBox>(this, id);
}

PassportPage::PassportPage(ApplicantRecord &record, const DialogTemplate &pageTemplate, Fields fields,
                           QWidget *parent)
    : Page(record, pageTemplate, parent), fields_(fields)
{
    FindControl<QLineEdit>(this, 1022)->setText(record.*fields_.series);
    FindControl<QLineEdit>(this, 1023)->setText(record.*fields_.number);
    FindControl<QLineEdit>(this, 1024)->setText(record.*fields_.issuedOn);
    FindControl<QLineEdit>(this, 1025)->setText(record.*fields_.issuedBy);
}

void PassportPage::Commit()
{
    record.*fields_.series = CommittedText(FindControl<QLineEdit>(this, 1022));
    record.*fields_.number = CommittedText(FindControl<QLineEdit>(this, 1023));
    record.*fields_.issuedOn = CommittedText(FindControl<QLineEdit>(this, 1024));
    record.*fields_.issuedBy = CommittedText(FindControl<QLineEdit>(this, 1025));
}

DocumentPage::DocumentPage(ApplicantRecord &record, QWidget *parent)
    : PassportPage(record, kDocumentTemplate,
                   {&ApplicantRecord::idSeries, &ApplicantRecord::idNumber, &ApplicantRecord::idIssuedOn,
                    &ApplicantRecord::idIssuedBy},
                   parent)
{
}

ForeignPassportPage::ForeignPassportPage(ApplicantRecord &record, QWidget *parent)
    : PassportPage(record, kForeignPassportTemplate,
                   {&ApplicantRecord::fpSeries, &ApplicantRecord::fpNumber, &ApplicantRecord::fpIssuedOn,
                    &ApplicantRecord::fpIssuedBy},
                   parent)
{
}
