#pragma once

#include "print/PrintJobs.h"
#include "record/RecordFields.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct ApplicantRecord;
class QFont;
class QSettings;
class QWidget;

// What the clerk chose about a draft left by a run that did not end
// deliberately: load it, delete it, or leave it for the next start.
enum class DraftAnswer { Restore, Remove, Later };

// What would replace unsaved work in the window: a record from a file, or a
// new, empty one.
enum class Replacement { Load, NewRecord };

// What the clerk chose when the record's file changed on disk since it was
// loaded or saved: write over it, save under another name, or do nothing.
enum class ChangedFileAnswer { Replace, SaveAs, Cancel };

// What the clerk chose when told that part of the record will not fit on paper.
enum class LossAnswer { PrintAnyway, Preview, Cancel };

// Every modal question the program asks goes through here, so that tests can
// script the answers and never block on a dialog.
class UserDialogs : public PrinterChooser {
public:
    // A path to open or to save to; nothing when the clerk cancels. The save
    // dialog proposes `proposed`, the record file last loaded or saved, when
    // there is one.
    virtual std::optional<QString> AskOpenPath() = 0;
    virtual std::optional<QString> AskSavePath(const QString &proposed) = 0;
    // A record file was loaded or saved without a failure: the dialogs may
    // start in its folder and list it among the recent records.
    virtual void RememberRecordFile(const QString &path) = 0;
    virtual bool ConfirmExit() = 0;
    // A load, a drop or a new record would replace work that differs from
    // what was last loaded or saved: go on (true) or keep the work (false).
    // Replacing is what happened before anything was asked, so that is the
    // answer of an implementation that does not ask.
    virtual bool ConfirmReplaceUnsaved(Replacement by)
    {
        Q_UNUSED(by);
        return true;
    }
    // The record at `path` is open elsewhere (`heldBy` says who and since
    // when): open it all the same (true) or not (false). Opening is what
    // happened before anything was asked, so that is the answer of an
    // implementation that does not ask.
    virtual bool OpenHeldRecord(const QString &path, const QString &heldBy)
    {
        Q_UNUSED(path);
        Q_UNUSED(heldBy);
        return true;
    }
    // Saving to `path`, whose file changed on disk since the record was
    // loaded from it or saved to it (`change` says how and when). Writing
    // over it is what happened before anything was asked, so that is the
    // answer of an implementation that does not ask.
    virtual ChangedFileAnswer AskReplaceChangedFile(const QString &path, const QString &change)
    {
        Q_UNUSED(path);
        Q_UNUSED(change);
        return ChangedFileAnswer::Replace;
    }
    // Whether the system has any printer at all to offer in a print dialog.
    virtual bool PrintersInstalled() { return true; }
    // Whether the print service itself does not answer (CUPS not running):
    // asked when no printer is offered, to tell the clerk the right cause.
    virtual bool PrintServiceDown() { return false; }
    virtual void ShowError(const QString &title, const QString &message) = 0;
    // Something the clerk should know that is no failure.
    virtual void ShowNotice(const QString &title, const QString &message) = 0;
    // The file broke off before line `firstMissingLine`: keep what it held
    // (`loaded`, which the window shows behind the question; true), or go
    // back to what the form held before the load (false). Keeping is what the
    // file reader has already done, so that is the answer of an
    // implementation that does not ask.
    virtual bool KeepIncompleteLoad(const QString &path, int firstMissingLine, const ApplicantRecord &loaded)
    {
        Q_UNUSED(path);
        Q_UNUSED(firstMissingLine);
        Q_UNUSED(loaded);
        return true;
    }
    // The file loaded but may be no record file at all (`doubt` says why):
    // keep what it held as the record (true), or go back to what the form
    // held before (false). Keeping is what happened before anything was
    // asked, so that is the answer of an implementation that does not ask.
    virtual bool KeepUnlikelyRecord(const QString &path, const QString &doubt, const ApplicantRecord &loaded)
    {
        Q_UNUSED(path);
        Q_UNUSED(doubt);
        Q_UNUSED(loaded);
        return true;
    }
    // A run ended without the exit question and left a draft (`question`
    // says when it was written and what it holds). Restoring is offered only
    // when the draft is `restorable`. Leaving it for later is the answer of an
    // implementation that does not ask.
    virtual DraftAnswer AskAboutDraft(const QString &question, bool restorable)
    {
        Q_UNUSED(question);
        Q_UNUSED(restorable);
        return DraftAnswer::Later;
    }
    // Part of the record will be lost on paper (`losses`, one a line): print
    // all the same, look at the preview first, or do nothing. Printing is what
    // happened before anything was checked, so that is the answer of an
    // implementation that does not ask.
    virtual LossAnswer AskPrintDespiteLoss(const QStringList &losses)
    {
        Q_UNUSED(losses);
        return LossAnswer::PrintAnyway;
    }
    // Where to save the PDF, proposing `proposedName` in the last folder used;
    // nothing when the clerk cancels (or the implementation does not ask).
    virtual std::optional<QString> AskPdfPath(const QString &proposedName)
    {
        Q_UNUSED(proposedName);
        return std::nullopt;
    }
};

// The applicant's surname and name as a file name («Петров Олег»), without a
// suffix; characters that would end a folder's name or that other systems
// refuse in names become «_». Empty when neither is typed.
QString ApplicantFileName(const ApplicantRecord &record);

// The question asked before writing over a record's file that changed on
// disk meanwhile.
QString ChangedFileQuestion(const QString &path, const QString &change);

// The question about a file that broke off, saying what it held.
QString IncompleteLoadQuestion(const QString &path, int firstMissingLine, const ApplicantRecord &loaded);
// The question about a file that may be no record file, saying why and what it held.
QString UnlikelyRecordQuestion(const QString &path, const QString &doubt, const ApplicantRecord &loaded);

// The notice about texts of a loaded file longer than the window's fields
// hold (TextsLongerThan), naming them; empty when there are none.
QString LongTextsNotice(const QString &path, const std::vector<FieldRef> &fields);

// The record files the clerk loaded or saved last, most recent first, and the
// folder of the last one, kept across runs in `settings`.
class RecentRecords {
public:
    static constexpr int kMaxFiles = 8;

    explicit RecentRecords(QSettings &settings) : settings_(settings) { }
    void Remember(const QString &path);
    QStringList Files() const;
    QString LastFolder() const;

private:
    QSettings &settings_;
};

// Writes `settings` out and makes its file readable by the clerk alone.
void KeepPrivate(QSettings &settings);

// The print dialog's title, which tells the two jobs apart:
// «Печать 1 из 2: сведения и заявление (3 листа, книжная)».
QString PrintDialogTitle(PrintJobKind job, int sheets);
// A width for a dialog whose title, in `font`, must be read whole: the title
// with room for the window frame's icon and buttons.
int WidthForTitle(const QString &title, const QFont &font);

// The question asked before printing a record that will lose text: the
// first findings in the question itself, and how many more there are.
QString LossQuestion(const QStringList &losses);

// The real dialogs of Qt, modal over `parent`. A Print's first print dialog
// starts on the printer printed on last, kept in the settings; its second
// starts on the printer and the copies chosen in the first.
class QtUserDialogs : public UserDialogs {
public:
    explicit QtUserDialogs(QWidget *parent = nullptr) : parent_(parent) { }
    void SetParent(QWidget *parent) { parent_ = parent; }

    std::unique_ptr<QPrinter> ChoosePrinter(PrintJobKind job, int sheets) override;
    bool PrintersInstalled() override;
    bool PrintServiceDown() override;
    std::optional<QString> AskOpenPath() override;
    std::optional<QString> AskSavePath(const QString &proposed) override;
    void RememberRecordFile(const QString &path) override;
    bool ConfirmExit() override;
    bool ConfirmReplaceUnsaved(Replacement by) override;
    bool OpenHeldRecord(const QString &path, const QString &heldBy) override;
    ChangedFileAnswer AskReplaceChangedFile(const QString &path, const QString &change) override;
    void ShowError(const QString &title, const QString &message) override;
    void ShowNotice(const QString &title, const QString &message) override;
    bool KeepIncompleteLoad(const QString &path, int firstMissingLine, const ApplicantRecord &loaded) override;
    bool KeepUnlikelyRecord(const QString &path, const QString &doubt, const ApplicantRecord &loaded) override;
    DraftAnswer AskAboutDraft(const QString &question, bool restorable) override;
    LossAnswer AskPrintDespiteLoss(const QStringList &losses) override;
    std::optional<QString> AskPdfPath(const QString &proposedName) override;

private:
    struct PrinterChoice {
        QString printer;
        int copies = 1;
    };

    QWidget *parent_;
    // The portrait job's accepted choice, until the landscape job's dialog
    // of the same Print has started from it.
    std::optional<PrinterChoice> portraitChoice_;
};
