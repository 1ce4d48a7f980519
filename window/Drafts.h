#pragma once

#include "record/ApplicantRecord.h"
#include "window/TypedRecordSource.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class QLockFile;
class UserDialogs;

// The folder the window keeps its drafts in: $XDG_STATE_HOME/blankir, or
// ~/.local/state/blankir when XDG_STATE_HOME is not set (a draft is state of
// a run, not data the clerk keeps; Qt 6.4 names no state location).
QString DraftFolder();

// What a draft left by a run that did not end deliberately holds, for the
// question that offers it back. `damage` is empty when it can be restored.
struct LeftDraft {
    QDateTime written;
    ApplicantRecord record;
    QString recordFile; // the file it was edited under, if any
    QString damage;     // why it cannot be restored, as a phrase
};

// The question offering a left draft back, naming when it was written and
// what it holds.
QString DraftQuestion(const LeftDraft &draft);

// Keeps a draft of what the clerk types in the window, so that a run that
// ends without a deliberate exit (killed, crashed, power cut) loses nothing.
//
// Each change of the window's record starts a short wait (a second); once
// the record has stopped changing for that long, or ten seconds into typing
// that does not stop, it is taken, and if it differs from what was last
// loaded or saved, a worker thread writes it to `draft-ID.vkt` in the folder (the
// file it was edited under beside it, in `draft-ID.file`), atomically and
// readable by the clerk alone. Work that is stored (saved, loaded, or the
// empty form) leaves no draft. Each running window has its own ID and holds
// `draft-ID.lock`, so two windows keep two drafts, and a draft whose lock no
// running window holds is one left behind, offered to the one window that
// takes its lock.
class DraftKeeper : public QObject {
    Q_OBJECT
public:
    DraftKeeper(TypedRecordSource &window, UserDialogs &dialogs, const QString &folder = DraftFolder(),
                std::chrono::milliseconds settle = std::chrono::seconds(1));
    // Stops the writer; a draft written stays, as after a crash.
    ~DraftKeeper() override;

    // Asks about each draft left behind, newest first, until one is restored.
    void OfferLeftDrafts();
    // The clerk left the window deliberately: the draft goes.
    void Discard();

    // This window's draft (it exists only while there is unsaved work).
    QString DraftPath() const;
    // Returns once the worker has written or removed all it was given.
    void WaitForWriter();

private:
    class Writer;

    // The record changed: wait for the typing to stop.
    void OnChanged();
    // Writes the record as it now stands, or removes the draft of stored work.
    void WriteSettled();
    // Offers left drafts from a folder this window cannot write in: read,
    // restored, but never moved.
    void OfferReadOnlyDrafts();
    void Tell(const QString &cause);
    QString PathOf(const QString &id, const QString &suffix) const;

    TypedRecordSource &window_;
    UserDialogs &dialogs_;
    QString folder_;
    QString id_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<Writer> writer_;
    QTimer settle_;                              // runs while a change waits for typing to stop
    std::optional<ApplicantRecord> lastWritten_; // handed to the writer; none when there is no draft
    QString lastWrittenFile_;
    QElapsedTimer unwrittenSince_; // valid while a change waits to be written
    bool told_ = false;            // the clerk knows that drafts cannot be kept
    bool readOnly_ = false;        // the clerk's own folder, but it cannot be written
};
