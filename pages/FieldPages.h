#pragma once

#include "Page.h"

#include <QString>

class QComboBox;
class QLineEdit;

// Tab 0: names, former surnames, marital status, sex, clearance, birth and
// residence (template 129).
class PersonalPage : public Page {
    Q_OBJECT
public:
    PersonalPage(ApplicantRecord &record, QWidget *parent);
    void Commit() override;

private:
    QLineEdit *Edit(int id) const;
    QComboBox *Combo(int id) const;
};

// Tabs 1 and 2 look the same and differ only in the four fields they edit.
class PassportPage : public Page {
    Q_OBJECT
public:
    void Commit() override;

protected:
    struct Fields {
        QString ApplicantRecord::*series;
        QString ApplicantRecord::*number;
        QString ApplicantRecord::*issuedOn;
        QString ApplicantRecord::*issuedBy;
    };
    PassportPage(ApplicantRecord &record, const DialogTemplate &pageTemplate, Fields fields, QWidget *parent);

private:
    Fields fields_;
};

// Tab 1: the internal passport (template 130).
class DocumentPage : public PassportPage {
    Q_OBJECT
public:
    DocumentPage(ApplicantRecord &record, QWidget *parent);
};

// Tab 2: a foreign passport already held (template 131).
class ForeignPassportPage : public PassportPage {
    Q_OBJECT
public:
    ForeignPassportPage(ApplicantRecord &record, QWidget *parent);
};
