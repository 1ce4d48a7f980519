#include "pages/FieldPages.h"

#include "pages/NoteMarks.h"
#include "pages/Templates.h"

namespace {

// The drop-down lists' items; an item's index is the value the record keeps.
const QStringList kMaritalStatuses = {
    QStringLiteral("Холост"),  QStringLiteral("Не замужем"), QStringLiteral("Женат"),
    QStringLiteral("Замужем"), QStringLiteral("Разведен"),   QStringLiteral("Разведена"),
};
const QStringList kSexes = {QStringLiteral("Мужской"), QStringLiteral("Женский")};

// Every change to a field checks the page again.
template<class Id, class Refresh>
void WatchFields(QWidget *page, FieldBindings<ApplicantRecord, Id> fields, Refresh refresh)
{
    for (const auto &edit : fields.edits)
        QObject::connect(FindControl<QLineEdit>(page, edit.control), &QLineEdit::textChanged, page, refresh);
    for (const auto &combo : fields.combos)
        QObject::connect(FindControl<QComboBox>(page, combo.control), &QComboBox::currentIndexChanged, page, refresh);
}

template<class Id>
void ShowFieldNotes(QWidget *page, FieldBindings<ApplicantRecord, Id> fields, const std::vector<Note> &notes)
{
    for (const auto &edit : fields.edits)
        SetEditNote(FindControl<QLineEdit>(page, edit.control), NotesAt(notes, FieldRef::ForApplicant(edit.member)));
    for (const auto &combo : fields.combos)
        SetComboNote(FindControl<QComboBox>(page, combo.control), NotesAt(notes, FieldRef::ForApplicant(combo.member)));
}

} // namespace

PersonalPage::PersonalPage(ApplicantRecord &record, QWidget *parent) : Page(record, kPersonalTemplate, parent)
{
    FindControl<QComboBox>(this, PersonalId::MaritalStatus)->addItems(kMaritalStatuses);
    FindControl<QComboBox>(this, PersonalId::Sex)->addItems(kSexes);
    LoadFields(this, kPersonalFields, record_);
    WatchFields(this, kPersonalFields, [this] { RefreshNotes(); });
    RefreshNotes();
}

void PersonalPage::StoreInto(ApplicantRecord &record) const
{
    StoreFields(this, kPersonalFields, record);
}

void PersonalPage::ShowNotes(const std::vector<Note> &notes)
{
    ShowFieldNotes(this, kPersonalFields, notes);
}

PassportPage::PassportPage(ApplicantRecord &record, const DialogTemplate &pageTemplate,
                           FieldBindings<ApplicantRecord, PassportId> fields, QWidget *parent)
    : Page(record, pageTemplate, parent), fields_(fields)
{
    LoadFields(this, fields_, record_);
    WatchFields(this, fields_, [this] { RefreshNotes(); });
    RefreshNotes();
}

void PassportPage::StoreInto(ApplicantRecord &record) const
{
    StoreFields(this, fields_, record);
}

void PassportPage::ShowNotes(const std::vector<Note> &notes)
{
    ShowFieldNotes(this, fields_, notes);
}

DocumentPage::DocumentPage(ApplicantRecord &record, QWidget *parent)
    : PassportPage(record, kDocumentTemplate, kDocumentFields, parent)
{
}

ForeignPassportPage::ForeignPassportPage(ApplicantRecord &record, QWidget *parent)
    : PassportPage(record, kForeignPassportTemplate, kForeignPassportFields, parent)
{
}
