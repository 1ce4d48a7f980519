#pragma once

#include "record/ApplicantRecord.h"
#include "record/FileStamp.h"
#include "record/RecordLock.h"
#include "window/TypedRecordSource.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QRect>

#include <array>
#include <utility>
#include <vector>

class Page;
class PreviewWindow;
class QLabel;
class QPushButton;
class QTabBar;
class UserDialogs;

// The window's tabs, left to right.
enum class Tab { Personal, Document, ForeignPassport, Children, WorkPlaces };

// The program's window (template 102): five tabs over one page at a time, and
// "Сохранить", "Загрузить", "Печать", "Выход".
//
// There is one record, which the pages edit in place as the clerk types; a
// page is made the first time its tab is shown and lives as long as the
// window. What replaces the record from outside (a load, a new applicant, a
// restored draft) has every page made so far show it anew.
class MainDialog : public QDialog, public TypedRecordSource {
    Q_OBJECT
public:
    MainDialog(ApplicantRecord &record, UserDialogs &dialogs, QWidget *parent = nullptr);

    // The second half of "Загрузить", for a path already chosen (the open
    // dialog, or a file named when the program was started).
    void LoadChosenFile(const QString &path);

    Page *CurrentPage() const;
    // The preview open over the window, if any.
    PreviewWindow *Preview() const;
    QTabBar *Tabs() const { return tabs_; }
    // The tab's place in the row of tabs.
    static int TabIndex(Tab tab) { return int(tab); }

    // The record as typed: the pages write into it as the clerk types.
    const ApplicantRecord &TypedRecord() const override { return record_; }
    // Whether the record as typed differs from what was last loaded or saved
    // (from the empty form before either): TypedRecordSource::HasUnsavedChanges.
    // Whether `typed` is what was last loaded or saved.
    bool IsStored(const ApplicantRecord &typed) const override { return typed == stored_; }
    // The file last loaded or saved, if any.
    const QString &RecordFile() const override { return recordFile_; }
    // Puts a record kept elsewhere (a draft) in the form, as edited under
    // `file`; it counts as unsaved.
    void RestoreRecord(const ApplicantRecord &record, const QString &file) override;
    void WhenStored(QObject *receiver, std::function<void()> stored) override
    {
        connect(this, &MainDialog::RecordStored, receiver, std::move(stored));
    }
    void WhenChanged(QObject *receiver, std::function<void()> changed) override
    {
        connect(this, &MainDialog::RecordChanged, receiver, std::move(changed));
    }

    // «Новая анкета» (Ctrl+N): the window as it starts, once unsaved work
    // has been confirmed away.
    void StartNewRecord();

    // Where the save dialog starts: the record's own file while the names
    // are those it was loaded or saved with; otherwise «Фамилия Имя.vkt»,
    // a bare name the dialog puts in the folder last used.
    QString ProposedSavePath() const;

    // The line under the buttons saying what was last done with the record.
    QLabel *StatusLine() const { return statusLine_; }

    // The smallest window that shows every control: the template's size at
    // the window's font.
    QSize TemplateSize() const { return templateSize_; }

    // What the clerk is told once a UTF-8 file has loaded.
    static QString Utf8LoadNotice(const QString &path, const QString &unstorable);

    // Esc on the window, "Выход" and the close box: leave only after the
    // clerk confirms; nothing is saved.
    void reject() override;
    // Whether the clerk has left through the exit question.
    bool ExitConfirmed() const { return exitConfirmed_; }

Q_SIGNALS:
    // The record was loaded or saved: it is no longer unsaved.
    void RecordStored();
    // The record changed, by the clerk's typing or from outside.
    void RecordChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    // A status line changed while another window had the keys is said once
    // the window has them back: a reader drops what an inactive window says.
    void changeEvent(QEvent *event) override;
    // A record file dropped on the window loads as through "Загрузить".
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private Q_SLOTS:
    void OnTabChanged();
    void OnSave();
    void OnLoad();
    void OnPrint();
    void OnPreview();

private:
    // The page of tab `index`, made now if it has not been shown before.
    Page *PageAt(int index);
    // Shows the page of the selected tab and hides the others.
    void ShowSelectedPage();
    // Every page made so far shows the record anew.
    void ReloadPages();
    // The record was replaced from outside the pages.
    void OnRecordReplaced();
    // The caption: the record's file and whether it holds unsaved changes.
    void UpdateCaption();
    // The lock to hold for the record at `path`, asking first when another
    // clerk holds it; nothing when the clerk chose not to open it. A lock
    // that cannot be made does not keep the clerk from the record.
    std::optional<RecordLock> HoldRecord(const QString &path, bool ask);
    // «Фамилия Имя.vkt» from the typed names, without a folder; empty
    // when neither is typed.
    QString NameOfNewFile() const;
    // Whether `path` is the file the record was loaded from or last saved to.
    bool IsRecordFile(const QString &path) const;
    // Says on the status line, and to a screen reader, what was just done.
    void SetStatus(const QString &text);
    void RefreshListCaptions();
    // Places the tabs, the page and the buttons for the window's size.
    void LayOut();
    void SelectNeighbourTab(int step);
    // Before Печать: tells the clerk what will not fit on paper, if
    // anything; false when printing should not go on.
    bool ConfirmPaperFit();

    ApplicantRecord &record_;
    UserDialogs &dialogs_;
    QTabBar *tabs_ = nullptr;
    QRect tabArea_; // the whole tab control: the row of tabs and the page area below
    // The window as the template lays it out, which an enlarged window grows from.
    QSize templateSize_;
    QRect templateTabArea_;
    QRect templatePage_;
    QPoint templateStatus_;
    std::vector<std::pair<QPushButton *, QPoint>> templateButtons_;
    QIcon appIcon_;
    std::array<Page *, 5> pages_{};
    QLabel *statusLine_ = nullptr;
    bool statusUnsaid_ = false;
    // The file last loaded or saved without a failure, which the save dialog proposes.
    QString recordFile_;
    // What was last loaded or saved, to tell unsaved work by.
    ApplicantRecord stored_;
    // The record file held for this window, and what it was when loaded or
    // last saved, to tell a change made meanwhile by someone else.
    RecordLock lock_;
    FileStamp stamp_;
    QPointer<PreviewWindow> preview_;
    bool exitConfirmed_ = false;
    bool fitSeen_ = false; // printing from the preview: the clerk has seen the findings
};
