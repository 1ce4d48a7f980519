#pragma once

#include <QWidget>

struct ApplicantRecord;
struct DialogTemplate;

// One tab's page. A page reads the record when it is made and writes it only
// in Commit, which the window calls just before it deletes the page; until
// then the clerk's edits live in the page's controls alone.
class Page : public QWidget {
    Q_OBJECT
public:
    // Copies every control into the record.
    virtual void Commit() = 0;

    // Puts the focus on the page's first control in tab order.
    void FocusFirstControl();

protected:
    Page(ApplicantRecord &record, const DialogTemplate &pageTemplate, QWidget *parent);

    // Enter on a control of the page; true when the page has used it.
    virtual bool OnEnter(QWidget *) { return false; }

    void keyPressEvent(QKeyEvent *event) override;

    ApplicantRecord &record_;

private:
    void FocusNextControl(QWidget *from);
};
