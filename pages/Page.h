#pragma once

#include "record/Notes.h"

#include <QWidget>

#include <vector>

struct ApplicantRecord;
struct DialogTemplate;

// One tab's page. A page reads the record when it is made and writes it only
// in Commit, which the window calls just before it deletes the page; until
// then the clerk's edits live in the page's controls alone.
class Page : public QWidget {
    Q_OBJECT
public:
    // Copies every control into the record.
    void Commit() { StoreInto(record_); }

    // Writes the page's controls into `record`, as Commit writes them into
    // the window's record.
    virtual void StoreInto(ApplicantRecord &record) const = 0;

    // The notes this page shows, on the record as it would be with the page
    // committed: the controls hold the clerk's edits, the record only what
    // came before. The page is checked with the applicant's own fields and
    // the page's own list, if any: no note depends on the other list, and for
    // a record of thousands of entries that is the difference between a
    // keystroke and a pause.
    std::vector<Note> CurrentNotes() const;

    // Puts the focus on the page's first control in tab order.
    void FocusFirstControl();

protected:
    Page(ApplicantRecord &record, const DialogTemplate &pageTemplate, QWidget *parent);

    // Enter on a control of the page; true when the page has used it.
    virtual bool OnEnter(QWidget *) { return false; }

    void keyPressEvent(QKeyEvent *event) override;

    // Shows beside this page's fields the notes that concern them.
    virtual void ShowNotes(const std::vector<Note> &notes) = 0;
    // Checks the page as it stands and shows the notes; every change the
    // clerk makes calls it.
    void RefreshNotes();

    ApplicantRecord &record_;

private:
    void FocusNextControl(QWidget *from);
};
