#pragma once

#include "pages/Bindings.h"
#include "pages/Page.h"

// Tab "Персональные данные": names, former surnames, marital status, sex,
// clearance, birth and residence (template 129).
class PersonalPage : public Page {
    Q_OBJECT
public:
    PersonalPage(ApplicantRecord &record, QWidget *parent);
    void Reload() override;

protected:
    void ShowNotes(const std::vector<Note> &notes) override;
};

// Tabs "Документ" and "Загран-паспорт" look the same and differ only in the
// four fields they edit.
class PassportPage : public Page {
    Q_OBJECT
public:
    void Reload() override;

protected:
    void ShowNotes(const std::vector<Note> &notes) override;
    PassportPage(ApplicantRecord &record, const DialogTemplate &pageTemplate,
                 FieldBindings<ApplicantRecord, PassportId> fields, QWidget *parent);

private:
    FieldBindings<ApplicantRecord, PassportId> fields_;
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
