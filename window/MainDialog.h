#pragma once

#include "record/ApplicantRecord.h"
#include "window/TypedRecordSource.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QRect>

#include <utility>
#include <vector>

class Page;
class PreviewWindow;
class QPushButton;
class QTabBar;
class UserDialogs;

// The window's tabs, left to right.
enum class Tab { Personal, Document, ForeignPassport, Children, WorkPlaces };

// The program's window (template 102): five tabs over one page at a time, and
// "Сохранить", "Загрузить", "Печать", "Выход".
//
// Every action that needs the record to be current commits the page shown and
// makes a new one from the record: a tab change, save, print, and a load once
// a file has been chosen.
class MainDialog : public QDialog, public TypedRecordSource {
    Q_OBJECT
public:
    MainDialog(ApplicantRecord &record, UserDialogs &dialogs, QWidget *parent = nullptr);

    // The second half of "Загрузить", for a path already chosen (the open
    // dialog, or a file named when the program was started).
    void LoadChosenFile(const QString &path);

    Page *CurrentPage() const { return currentPage_; }
    // The preview open over the window, if any.
    PreviewWindow *Preview() const;
    QTabBar *Tabs() const { return tabs_; }
    // The tab's place in the row of tabs.
    static int TabIndex(Tab tab) { return int(tab); }

    // The record as typed: the record with the page shown written into it.
    ApplicantRecord TypedRecord() const override;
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

protected:
    void paintEvent(QPaintEvent *event) override;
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
    // Writes the page shown into the record and deletes it.
    void CommitCurrentPage();
    // Makes the page of the selected tab from the record.
    void CreateSelectedPage();
    void RefreshListCaptions();
    // Places the tabs, the page and the buttons for the window's size.
    void LayOut();
    void SelectNeighbourTab(int step);
    // Before Печать: with the page committed, tells the clerk what will not
    // fit on paper, if anything; false when printing should not go on.
    bool ConfirmPaperFit();

    ApplicantRecord &record_;
    UserDialogs &dialogs_;
    QTabBar *tabs_ = nullptr;
    QRect tabArea_; // the whole tab control: the row of tabs and the page area below
    // The window as the template lays it out, which an enlarged window grows from.
    QSize templateSize_;
    QRect templateTabArea_;
    QRect templatePage_;
    std::vector<std::pair<QPushButton *, QPoint>> templateButtons_;
    QIcon appIcon_;
    Page *currentPage_ = nullptr;
    // The file last loaded or saved without a failure, which the save dialog proposes.
    QString recordFile_;
    // What was last loaded or saved, to tell unsaved work by.
    ApplicantRecord stored_;
    QPointer<PreviewWindow> preview_;
    bool exitConfirmed_ = false;
    bool fitSeen_ = false; // printing from the preview: the clerk has seen the findings
};
