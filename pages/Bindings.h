#pragma once

#include "pages/ControlIds.h"
#include "pages/DialogTemplate.h"
#include "pages/TextInput.h"
#include "record/ApplicantRecord.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QStringView>

#include <span>
#include <vector>

// Which control shows which field. Every page and item dialog reads its
// controls from a record or an entry and writes them back through these
// tables alone, and the tests look at the window through the same tables.

// An edit that shows one text of `Owner`.
template<class Owner, class Id> struct EditBinding {
    Id control;
    QString Owner::*member;
};

// A drop-down list whose selected index is one integer of `Owner`.
template<class Owner, class Id> struct ComboBinding {
    Id control;
    int Owner::*member;
};

// Every control of one window that shows a field.
template<class Owner, class Id> struct FieldBindings {
    std::span<const EditBinding<Owner, Id>> edits;
    std::span<const ComboBinding<Owner, Id>> combos = {};
};

// One column of a list page: a text of the list's entries.
template<class Entry> struct ListColumn {
    QStringView heading;
    int width; // pixels
    QString Entry::*member;
};

// Shows `owner` in the window's controls. An index outside a drop-down list
// (from a file) shows no selection, and the next store writes -1.
template<class Owner, class Id>
void LoadFields(const QObject *window, FieldBindings<Owner, Id> bindings, const Owner &owner)
{
    for (const auto &edit : bindings.edits) {
        QLineEdit *control = FindControl<QLineEdit>(window, edit.control);
        control->setText(owner.*edit.member);
        ShowTextStart(control);
    }
    for (const auto &combo : bindings.combos) {
        QComboBox *box = FindControl<QComboBox>(window, combo.control);
        const int index = owner.*combo.member;
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    }
}

// Every change to a control goes into its field of `owner` at once, the text
// cut to the limit, and then `edited` is called. While `filling()` is true
// the program itself is showing `owner` (LoadFields): nothing is written back,
// so a text longer than the edit holds stays whole in `owner` until the clerk
// changes it.
template<class Owner, class Id, class Filling, class Edited>
void BindFields(QObject *window, FieldBindings<Owner, Id> bindings, Owner &owner, Filling filling, Edited edited)
{
    for (const auto &edit : bindings.edits) {
        QLineEdit *control = FindControl<QLineEdit>(window, edit.control);
        QObject::connect(control, &QLineEdit::textChanged, window,
                         [control, member = edit.member, &owner, filling, edited] {
                             if (filling())
                                 return;
                             owner.*member = CommittedText(control);
                             edited();
                         });
    }
    for (const auto &combo : bindings.combos) {
        QComboBox *box = FindControl<QComboBox>(window, combo.control);
        QObject::connect(box, &QComboBox::currentIndexChanged, window,
                         [member = combo.member, &owner, filling, edited](int index) {
                             if (filling())
                                 return;
                             owner.*member = index;
                             edited();
                         });
    }
}

// Writes the window's controls into `owner`, each text cut to the limit.
template<class Owner, class Id> void StoreFields(const QObject *window, FieldBindings<Owner, Id> bindings, Owner &owner)
{
    for (const auto &edit : bindings.edits)
        owner.*edit.member = CommittedText(FindControl<QLineEdit>(window, edit.control));
    for (const auto &combo : bindings.combos)
        owner.*combo.member = FindControl<QComboBox>(window, combo.control)->currentIndex();
}

// An entry's row of texts, one per column.
template<class Entry> QStringList RowOf(const Entry &entry, std::span<const ListColumn<Entry>> columns)
{
    QStringList texts;
    for (const ListColumn<Entry> &column : columns)
        texts.append(entry.*column.member);
    return texts;
}

// The entry a row of texts shows; missing texts are empty.
template<class Entry> Entry EntryOf(const QStringList &texts, std::span<const ListColumn<Entry>> columns)
{
    Entry entry;
    for (size_t c = 0; c < columns.size(); ++c)
        entry.*columns[c].member = texts.value(qsizetype(c));
    return entry;
}

// Tab "Персональные данные" (template 129).
inline constexpr EditBinding<ApplicantRecord, PersonalId> kPersonalEdits[] = {
    {PersonalId::Surname, &ApplicantRecord::surname},
    {PersonalId::FormerSurname1, &ApplicantRecord::formerSurname1},
    {PersonalId::FormerSurname2, &ApplicantRecord::formerSurname2},
    {PersonalId::GivenName, &ApplicantRecord::givenName},
    {PersonalId::Patronymic, &ApplicantRecord::patronymic},
    {PersonalId::Clearance, &ApplicantRecord::clearance},
    {PersonalId::BirthDate, &ApplicantRecord::birthDate},
    {PersonalId::BirthPlace, &ApplicantRecord::birthPlace},
    {PersonalId::ResidenceLine1, &ApplicantRecord::residenceLine1},
    {PersonalId::ResidenceLine2, &ApplicantRecord::residenceLine2},
};
inline constexpr ComboBinding<ApplicantRecord, PersonalId> kPersonalCombos[] = {
    {PersonalId::MaritalStatus, &ApplicantRecord::maritalStatus},
    {PersonalId::Sex, &ApplicantRecord::sex},
};
inline constexpr FieldBindings<ApplicantRecord, PersonalId> kPersonalFields = {kPersonalEdits, kPersonalCombos};

// Tabs "Документ" and "Загран-паспорт" (templates 130 and 131): the same
// controls over different fields.
inline constexpr EditBinding<ApplicantRecord, PassportId> kDocumentEdits[] = {
    {PassportId::Series, &ApplicantRecord::idSeries},
    {PassportId::Number, &ApplicantRecord::idNumber},
    {PassportId::IssuedOn, &ApplicantRecord::idIssuedOn},
    {PassportId::IssuedBy, &ApplicantRecord::idIssuedBy},
};
inline constexpr FieldBindings<ApplicantRecord, PassportId> kDocumentFields = {kDocumentEdits};

inline constexpr EditBinding<ApplicantRecord, PassportId> kForeignPassportEdits[] = {
    {PassportId::Series, &ApplicantRecord::fpSeries},
    {PassportId::Number, &ApplicantRecord::fpNumber},
    {PassportId::IssuedOn, &ApplicantRecord::fpIssuedOn},
    {PassportId::IssuedBy, &ApplicantRecord::fpIssuedBy},
};
inline constexpr FieldBindings<ApplicantRecord, PassportId> kForeignPassportFields = {kForeignPassportEdits};

// "Данные о ребенке" (template 135) and the children's list (tab "Дети").
inline constexpr EditBinding<ChildEntry, ChildDialogId> kChildEdits[] = {
    {ChildDialogId::FullName, &ChildEntry::fullName},
    {ChildDialogId::BirthDateAndPlace, &ChildEntry::birthDateAndPlace},
};
inline constexpr FieldBindings<ChildEntry, ChildDialogId> kChildFields = {kChildEdits};
inline constexpr ListColumn<ChildEntry> kChildColumns[] = {
    {u"Имя", 200, &ChildEntry::fullName},
    {u"Дата и место рождения", 300, &ChildEntry::birthDateAndPlace},
};

// "Место работы" (template 136) and the work history (tab "Места работы").
inline constexpr EditBinding<WorkPlaceEntry, WorkPlaceDialogId> kWorkPlaceEdits[] = {
    {WorkPlaceDialogId::StartedOn, &WorkPlaceEntry::startedOn},
    {WorkPlaceDialogId::LeftOn, &WorkPlaceEntry::leftOn},
    {WorkPlaceDialogId::PositionAndPlace, &WorkPlaceEntry::positionAndPlace},
    {WorkPlaceDialogId::Address, &WorkPlaceEntry::address},
};
inline constexpr FieldBindings<WorkPlaceEntry, WorkPlaceDialogId> kWorkPlaceFields = {kWorkPlaceEdits};
inline constexpr ListColumn<WorkPlaceEntry> kWorkPlaceColumns[] = {
    {u"Поступил", 100, &WorkPlaceEntry::startedOn},
    {u"Уволен", 100, &WorkPlaceEntry::leftOn},
    {u"Наименование места", 200, &WorkPlaceEntry::positionAndPlace},
    {u"Адрес", 200, &WorkPlaceEntry::address},
};
