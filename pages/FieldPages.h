#pragma once

#include "pages/Bindings.h"
#include "pages/Page.h"

// A page of the applicant's own fields, each control bound to its field
// through `fields`: typing goes into the record, and the notes follow.
template<class Id> class ApplicantFieldsPage : public Page {
protected:
    // The caller fills in what the controls offer (a drop-down's items),
    // then calls Reload().
    ApplicantFieldsPage(ApplicantRecord &record, const DialogTemplate &pageTemplate,
                        FieldBindings<ApplicantRecord, Id> fields, QWidget *parent);

    void Fill() override { LoadFields(this, fields_, record_); }
    void ShowNotes(const std::vector<Note> &notes) override;

    const FieldBindings<ApplicantRecord, Id> fields_;
};

// Tab "Персональные данные": names, former surnames, marital status, sex,
// clearance, birth and residence (template 129).
class PersonalPage : public ApplicantFieldsPage<PersonalId> {
    Q_OBJECT
public:
    PersonalPage(ApplicantRecord &record, QWidget *parent);
};

// Tabs "Документ" and "Загран-паспорт" look the same and differ only in the
// four fields they edit.
class PassportPage : public ApplicantFieldsPage<PassportId> {
    Q_OBJECT
protected:
    PassportPage(ApplicantRecord &record, const DialogTemplate &pageTemplate,
                 FieldBindings<ApplicantRecord, PassportId> fields, QWidget *parent);
};

// Tab "Документ": the internal passport (template 130).
class DocumentPage : public PassportPage {
    Q_OBJECT
public:
    DocumentPage(ApplicantRecord &record, QWidget *parent);
};

// Tab "Загран-паспорт": a foreign passport already held (template 131).
class ForeignPassportPage : public PassportPage {
    Q_OBJECT
public:
    ForeignPassportPage(ApplicantRecord &record, QWidget *parent);
};
