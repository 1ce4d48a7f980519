#include "pages/FieldPages.h"

#include "pages/NoteMarks.h"
#include "pages/Templates.h"

#include <QApplication>
#include <QTabBar>

#include <utility>
#include <vector>

namespace {

// The drop-down lists' items; an item's index is the value the record keeps.
const QStringList kMaritalStatuses = {
    QStringLiteral("Холост"),  QStringLiteral("Не замужем"), QStringLiteral("Женат"),
    QStringLiteral("Замужем"), QStringLiteral("Разведен"),   QStringLiteral("Разведена"),
};
const QStringList kSexes = {QStringLiteral("Мужской"), QStringLiteral("Женский")};

// An edit the clerk leaves reveals its notes.
template<class Id, class Refresh>
void WatchLeaving(QWidget *page, FieldBindings<ApplicantRecord, Id> fields, Refresh refresh)
{
    // An edit the clerk leaves shows its notes from then on, empty or not.
    std::vector<std::pair<const QWidget *, FieldRef>> watched;
    for (const auto &edit : fields.edits)
        watched.emplace_back(FindControl<QLineEdit>(page, edit.control), FieldRef::ForApplicant(edit.member));
    QObject::connect(qApp, &QApplication::focusChanged, page, [page, watched, refresh](QWidget *old, QWidget *now) {
        // The focus passing to the row of tabs, which holds it while the
        // page changes, is no leaving.
        if (qobject_cast<QTabBar *>(now))
            return;
        for (const auto &[edit, where] : watched)
            if (old == edit) {
                // Checked again only when that shows something new.
                const QString text = static_cast<const QLineEdit *>(edit)->text();
                if (NoteShown(page->window(), where, text))
                    return;
                RevealNotesAt(page->window(), where);
                refresh();
                return;
            }
    });
}

} // namespace

template<class Id>
ApplicantFieldsPage<Id>::ApplicantFieldsPage(ApplicantRecord &record, const DialogTemplate &pageTemplate,
                                             FieldBindings<ApplicantRecord, Id> fields, QWidget *parent)
    : Page(record, pageTemplate, CheckedLists::None, parent), fields_(fields)
{
    // Until the derived page's Reload(): the drop-downs it fills in change
    // their index, which is not the clerk's doing.
    filling_ = true;
    const auto filling = [this] { return filling_; };
    const auto edited = [this] { OnEdited(); };
    BindFields(this, fields_, record_, filling, edited);
    WatchLeaving(this, fields_, [this] { RefreshNotes(); });
}

template<class Id> void ApplicantFieldsPage<Id>::ShowNotes(const std::vector<Note> &notes)
{
    for (const auto &edit : fields_.edits) {
        QLineEdit *control = FindControl<QLineEdit>(this, edit.control);
        const FieldRef where = FieldRef::ForApplicant(edit.member);
        SetEditNote(control, NoteShown(window(), where, control->text()) ? NotesAt(notes, where) : QString());
    }
    for (const auto &combo : fields_.combos)
        SetComboNote(FindControl<QComboBox>(this, combo.control), NotesAt(notes, FieldRef::ForApplicant(combo.member)));
}

template class ApplicantFieldsPage<PersonalId>;
template class ApplicantFieldsPage<PassportId>;

PersonalPage::PersonalPage(ApplicantRecord &record, QWidget *parent)
    : ApplicantFieldsPage(record, kPersonalTemplate, kPersonalFields, parent)
{
    FindControl<QComboBox>(this, PersonalId::MaritalStatus)->addItems(kMaritalStatuses);
    FindControl<QComboBox>(this, PersonalId::Sex)->addItems(kSexes);
    Reload();
}

PassportPage::PassportPage(ApplicantRecord &record, const DialogTemplate &pageTemplate,
                           FieldBindings<ApplicantRecord, PassportId> fields, QWidget *parent)
    : ApplicantFieldsPage(record, pageTemplate, fields, parent)
{
    // Both passport pages have the same labels («Серия», «Номер»…): a screen
    // reader hears which passport a field belongs to from its full name.
    for (const auto &edit : fields_.edits) {
        QString name = FieldRef::ForApplicant(edit.member).Name().toString();
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        FindControl<QLineEdit>(this, edit.control)->setAccessibleName(name);
    }
    Reload();
}

DocumentPage::DocumentPage(ApplicantRecord &record, QWidget *parent)
    : PassportPage(record, kDocumentTemplate, kDocumentFields, parent)
{
}

ForeignPassportPage::ForeignPassportPage(ApplicantRecord &record, QWidget *parent)
    : PassportPage(record, kForeignPassportTemplate, kForeignPassportFields, parent)
{
}
