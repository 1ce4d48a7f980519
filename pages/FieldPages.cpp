#include "FieldPages.h"

#include "Templates.h"

namespace {

// The drop-down lists' items; an item's index is the value the record keeps.
const QStringList kMaritalStatuses = {
    QStringLiteral("Холост"),  QStringLiteral("Не замужем"), QStringLiteral("Женат"),
    QStringLiteral("Замужем"), QStringLiteral("Разведен"),   QStringLiteral("Разведена"),
};
const QStringList kSexes = {QStringLiteral("Мужской"), QStringLiteral("Женский")};

} // namespace

PersonalPage::PersonalPage(ApplicantRecord &record, QWidget *parent) : Page(record, kPersonalTemplate, parent)
{
    FindControl<QComboBox>(this, PersonalId::MaritalStatus)->addItems(kMaritalStatuses);
    FindControl<QComboBox>(this, PersonalId::Sex)->addItems(kSexes);
    LoadFields(this, kPersonalFields, record_);
}

void PersonalPage::Commit()
{
    StoreFields(this, kPersonalFields, record_);
}

PassportPage::PassportPage(ApplicantRecord &record, const DialogTemplate &pageTemplate,
                           FieldBindings<ApplicantRecord, PassportId> fields, QWidget *parent)
    : Page(record, pageTemplate, parent), fields_(fields)
{
    LoadFields(this, fields_, record_);
}

void PassportPage::Commit()
{
    StoreFields(this, fields_, record_);
}

DocumentPage::DocumentPage(ApplicantRecord &record, QWidget *parent)
    : PassportPage(record, kDocumentTemplate, kDocumentFields, parent)
{
}

ForeignPassportPage::ForeignPassportPage(ApplicantRecord &record, QWidget *parent)
    : PassportPage(record, kForeignPassportTemplate, kForeignPassportFields, parent)
{
}
