#pragma once

#include "record/Notes.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

struct ApplicantRecord;
struct DialogTemplate;

// One tab's page. It lives as long as the window and edits the window's one
// record in place: every change the clerk makes goes into the record at once
// and is told by Edited(). Nothing the window does (saving, printing, the
// preview, a tab change) rebuilds it, so the clerk's place on it, its
// selection and its undo history stay as they were.
class Page : public QWidget {
    Q_OBJECT
public:
    // Shows the record anew after something other than the page changed it
    // (a load, a new applicant, a restored draft); writes nothing back.
    void Reload();

    // The notes this page shows, on the record as it stands: the applicant's
    // own fields and the page's own list, if any.
    std::vector<Note> CurrentNotes() const;
    // Checks the page as it stands and shows the notes.
    void RefreshNotes();

    // Puts the focus on the page's first control in tab order.
    void FocusFirstControl();
    // The clerk leaves the page for another tab: where the focus was, with
    // the edit's cursor and selection, is kept for ReturnToPlace().
    void KeepPlace();
    // Back on the page: the focus, the cursor and the selection as they were
    // kept, or the first control if the clerk has not been here.
    void ReturnToPlace();

Q_SIGNALS:
    // The clerk changed the record through this page.
    void Edited();

protected:
    Page(ApplicantRecord &record, const DialogTemplate &pageTemplate, CheckedLists checked, QWidget *parent);

    // Puts the record in the page's controls (Reload).
    virtual void Fill() = 0;

    // Enter on a control of the page; true when the page has used it.
    virtual bool OnEnter(QWidget *) { return false; }

    void keyPressEvent(QKeyEvent *event) override;

    // Shows beside this page's fields the notes that concern them.
    virtual void ShowNotes(const std::vector<Note> &notes) = 0;
    // The notes the page shows now, each as a screen reader is to hear it.
    virtual QStringList ShownNotes() const;

    // A change of the record through the page: the notes follow it, and the
    // window hears of it.
    void OnEdited();

    ApplicantRecord &record_;
    // True while the page shows the record (Fill): changes of its controls
    // then are the program's, not the clerk's.
    bool filling_ = false;

private:
    void FocusNextControl(QWidget *from);

    // A note that appears from the clerk's typing is said once, as a
    // notification, when the typing pauses: not at every keystroke of a
    // date still being typed.
    void AnnounceNewNotes();

    CheckedLists checked_;
    QStringList announced_; // the notes a reader has been told of, or that were there before
    QTimer announce_;
    bool editing_ = false;
    // Where the clerk was when the page was left.
    QPointer<QWidget> keptFocus_;
    int keptCursor_ = -1;
    int keptSelectionStart_ = -1;
    int keptSelectionLength_ = 0;
};
