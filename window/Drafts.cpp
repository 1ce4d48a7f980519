#include "window/Drafts.h"

#include "record/OutputFile.h"
#include "record/RecordFile.h"
#include "window/UserDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("draft-");
const QString kRecordSuffix = QStringLiteral(".vkt");
const QString kFileSuffix = QStringLiteral(".file");
const QString kLockSuffix = QStringLiteral(".lock");

// Typing that goes on and on is still kept at least this often.
constexpr qint64 kLongestWaitMs = 10000;

// The name a record file may have; anything longer in a draft's .file is
// not one.
constexpr qint64 kMaxFileNameBytes = 64 * 1024;

constexpr QFileDevice::Permissions kOwnerOnly
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// Writes a draft's file, never through a link or over anything but an
// earlier draft file, and leaves it readable by the clerk alone. The folder
// is the clerk's alone too, so the moment before the mode is set shows
// nothing to anyone else.
Result<> WriteDraftFile(const QString &path, QByteArrayView bytes)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return Failure{QStringLiteral("на месте черновика «%1» лежит не черновик").arg(path), {}};
    if (Result<> written = WriteWholeFile(path, bytes); !written)
        return written;
    if (!QFile::setPermissions(path, kOwnerOnly))
        return Failure{QStringLiteral("черновик «%1» не удалось закрыть от других пользователей").arg(path), {}};
    return {};
}

LeftDraft ReadLeftDraft(const QString &recordPath, const QString &filePath)
{
    LeftDraft draft;
    draft.written = QFileInfo(recordPath).lastModified();
    const Result<RecordLoad> load = ReadRecordFile(recordPath, draft.record);
    if (!load)
        draft.damage = load.Error().Text();
    else if (!load.Value().doubt.isEmpty())
        draft.damage = load.Value().doubt;
    else if (!load.Value().Complete())
        draft.damage = QStringLiteral("он обрывается перед строкой %1").arg(load.Value().firstMissingLine);
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly))
        draft.recordFile = QString::fromUtf8(file.read(kMaxFileNameBytes));
    return draft;
}

// Why drafts cannot go into `folder`, or nothing when they can. A folder
// someone else owns, or one others may enter, could show the clerk's drafts
// to them or let them swap the files; one of the clerk's own that is open to
// others is closed first.
QString FolderRefusal(const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QStringLiteral("в папку «%1» нельзя записать").arg(shown);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("папка «%1» принадлежит другому пользователю").arg(shown);
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0
        && ::chmod(QFile::encodeName(folder).constData(), info.st_mode & S_IRWXU) != 0)
        return QStringLiteral("папка «%1» открыта другим пользователям, и закрыть её не удалось").arg(shown);
    return {};
}

} // namespace

QString DraftFolder()
{
    // A relative XDG_STATE_HOME is to be ignored, as the other XDG folders' are.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/blankir"));
}

QString DraftQuestion(const LeftDraft &draft)
{
    const QString when = draft.written.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    const QString surname = draft.record.surname.isEmpty() ? QStringLiteral("без фамилии")
                                                           : QStringLiteral("фамилия «%1»").arg(draft.record.surname);
    const QString file
        = draft.recordFile.isEmpty() ? QString() : QStringLiteral(", из файла «%1»").arg(draft.recordFile);
    // A damaged draft is named by what could be read of it, so that the
    // clerk knows whose work is lost.
    if (!draft.damage.isEmpty())
        return QStringLiteral("Программа закрылась без выхода, и от неё остался черновик анкеты от %1 (%2%3), "
                              "но он повреждён (%4) и восстановить его нельзя.\n\nУдалить черновик?")
            .arg(when, surname, file, draft.damage);
    return QStringLiteral("Программа закрылась без выхода, и от неё остался черновик несохранённой анкеты "
                          "от %1: %2, детей — %3, мест работы — %4%5.\n\nВосстановить его?")
        .arg(when, surname)
        .arg(draft.record.ChildCount())
        .arg(draft.record.WorkPlaceCount())
        .arg(file);
}

// The one thread that writes and removes this window's draft, in the order
// given; a write still waiting is replaced by a newer one.
class DraftKeeper::Writer {
public:
    using Report = std::function<void(const QString &cause)>; // called on the writer's thread

    Writer(QString recordPath, QString filePath, Report report)
        : recordPath_(std::move(recordPath)),
          filePath_(std::move(filePath)),
          report_(std::move(report)),
          thread_([this] { Run(); })
    {
    }
    ~Writer()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void Write(const ApplicantRecord &record, const QString &recordFile) { Queue(Job{false, record, recordFile}); }
    void Remove() { Queue(Job{true, {}, {}}); }
    void Wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !pending_ && !busy_; });
    }
    // The files were moved behind the writer's back: what it wrote last is unknown.
    void Forget()
    {
        const std::lock_guard lock(mutex_);
        writtenFile_.reset();
    }

private:
    struct Job {
        bool remove = false;
        ApplicantRecord record;
        QString recordFile;
    };

    void Queue(Job job)
    {
        {
            const std::lock_guard lock(mutex_);
            pending_ = std::move(job);
        }
        changed_.notify_all();
    }

    void Run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || pending_; });
                if (!pending_)
                    return;
                job = std::move(*pending_);
                pending_.reset();
                busy_ = true;
            }
            const Result<> done = job.remove ? RemoveFiles() : WriteFiles(job);
            if (!done)
                report_(done.Error().Text());
            {
                const std::lock_guard lock(mutex_);
                busy_ = false;
            }
            changed_.notify_all();
        }
    }

    Result<> WriteFiles(const Job &job)
    {
        // The file name first: a draft is never there without the name it
        // was edited under.
        if (writtenFile_ != job.recordFile) {
            if (job.recordFile.isEmpty()) {
                if (QFile::exists(filePath_) && !QFile::remove(filePath_))
                    return Failure{QStringLiteral("не удалось удалить «%1»").arg(filePath_), {}};
            } else if (Result<> written = WriteDraftFile(filePath_, job.recordFile.toUtf8()); !written) {
                return written;
            }
            writtenFile_ = job.recordFile;
        }
        return WriteDraftFile(recordPath_, EncodeRecord(job.record));
    }

    Result<> RemoveFiles()
    {
        writtenFile_.reset();
        for (const QString &path : {recordPath_, filePath_})
            if (QFile::exists(path) && !QFile::remove(path))
                return Failure{QStringLiteral("не удалось удалить «%1»").arg(path), {}};
        return {};
    }

    const QString recordPath_;
    const QString filePath_;
    const Report report_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> pending_;
    bool busy_ = false;
    bool stop_ = false;
    std::optional<QString> writtenFile_; // the writer's own, but for Forget() while it waits
    std::thread thread_;
};

DraftKeeper::DraftKeeper(TypedRecordSource &window, UserDialogs &dialogs, const QString &folder,
                         std::chrono::milliseconds settle)
    : window_(window),
      dialogs_(dialogs),
      folder_(folder),
      id_(QStringLiteral("%1-%2")
              .arg(QCoreApplication::applicationPid())
              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')))
{
    QDir().mkpath(folder_);
    QString refusal = FolderRefusal(folder_);
    if (refusal.isEmpty()) {
        lock_ = std::make_unique<QLockFile>(PathOf(id_, kLockSuffix));
        // A lock is taken from a window only when it has ended, however old it is.
        lock_->setStaleLockTime(0);
        if (!lock_->tryLock(0)) {
            lock_.reset();
            // The clerk's own folder that cannot be written still shows
            // what a crash left in it.
            readOnly_ = true;
            refusal = QStringLiteral("в папку «%1» нельзя записать").arg(QDir::toNativeSeparators(folder_));
        } else {
            // The lock names the window's process; others have no business reading it.
            QFile::setPermissions(PathOf(id_, kLockSuffix), kOwnerOnly);
        }
    }
    if (!refusal.isEmpty()) {
        // Told once the window is up, not before it.
        QTimer::singleShot(0, this, [this, refusal] { Tell(refusal); });
        return;
    }
    writer_
        = std::make_unique<Writer>(PathOf(id_, kRecordSuffix), PathOf(id_, kFileSuffix), [this](const QString &cause) {
              const auto tell = [this, cause] { Tell(cause); };
              QMetaObject::invokeMethod(this, tell, Qt::QueuedConnection);
          });
    settle_.setSingleShot(true);
    settle_.setInterval(settle);
    connect(&settle_, &QTimer::timeout, this, &DraftKeeper::WriteSettled);
    window_.WhenStored(this, [this] { WriteSettled(); });
    window_.WhenChanged(this, [this] { OnChanged(); });
}

DraftKeeper::~DraftKeeper() = default;

QString DraftKeeper::PathOf(const QString &id, const QString &suffix) const
{
    return QDir(folder_).filePath(kPrefix + id + suffix);
}

QString DraftKeeper::DraftPath() const
{
    return PathOf(id_, kRecordSuffix);
}

void DraftKeeper::WaitForWriter()
{
    if (writer_)
        writer_->Wait();
}

void DraftKeeper::OnChanged()
{
    if (!writer_)
        return;
    // Written once typing stops, or now and then while it does not.
    if (!unwrittenSince_.isValid())
        unwrittenSince_.start();
    if (unwrittenSince_.elapsed() >= kLongestWaitMs) {
        WriteSettled();
        return;
    }
    settle_.start();
}

void DraftKeeper::WriteSettled()
{
    settle_.stop();
    unwrittenSince_.invalidate();
    if (!writer_)
        return;
    // All the main thread does: compare, and copy the record for the writer.
    const ApplicantRecord &typed = window_.TypedRecord();
    if (window_.IsStored(typed)) {
        if (lastWritten_) {
            writer_->Remove();
            lastWritten_.reset();
        }
        return;
    }
    if (lastWritten_ == typed && lastWrittenFile_ == window_.RecordFile())
        return;
    writer_->Write(typed, window_.RecordFile());
    lastWritten_ = typed;
    lastWrittenFile_ = window_.RecordFile();
}

void DraftKeeper::Tell(const QString &cause)
{
    if (told_)
        return;
    told_ = true;
    dialogs_.ShowError(QStringLiteral("Черновик"),
                       QStringLiteral("Черновик анкеты не сохраняется: %1. Если программа закроется не через "
                                      "«Выход», несохранённые данные пропадут: сохраняйте анкету кнопкой "
                                      "«Сохранить».")
                           .arg(cause));
}

namespace {

// Whether a window still runs that holds the lock at `path`, told without
// taking it (in a folder that cannot be written).
bool HeldByRunningWindow(const QString &path)
{
    QLockFile lock(path);
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return false;
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

void DraftKeeper::OfferReadOnlyDrafts()
{
    const QFileInfoList drafts
        = QDir(folder_).entryInfoList({kPrefix + u'*' + kRecordSuffix}, QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo &found : drafts) {
        const QString id = found.fileName().sliced(kPrefix.size()).chopped(kRecordSuffix.size());
        if (HeldByRunningWindow(PathOf(id, kLockSuffix)))
            continue;
        const LeftDraft draft = ReadLeftDraft(found.filePath(), PathOf(id, kFileSuffix));
        const bool restorable = draft.damage.isEmpty();
        const DraftAnswer answer = dialogs_.AskAboutDraft(DraftQuestion(draft), restorable);
        if (answer == DraftAnswer::Remove) {
            QFile::remove(found.filePath()); // the folder may let it go even so
            QFile::remove(PathOf(id, kFileSuffix));
            continue;
        }
        if (answer != DraftAnswer::Restore || !restorable
            || (window_.HasUnsavedChanges() && !dialogs_.ConfirmReplaceUnsaved(Replacement::Load)))
            continue;
        window_.RestoreRecord(draft.record, draft.recordFile);
        return;
    }
}

void DraftKeeper::OfferLeftDrafts()
{
    if (readOnly_) {
        OfferReadOnlyDrafts();
        return;
    }
    if (!writer_)
        return;
    // A window that ended before it wrote a draft leaves its lock, and
    // perhaps the name of its file: they go once nothing holds them.
    for (const QFileInfo &found :
         QDir(folder_).entryInfoList({kPrefix + u'*' + kLockSuffix}, QDir::Files | QDir::Hidden)) {
        const QString id = found.fileName().sliced(kPrefix.size()).chopped(kLockSuffix.size());
        if (id == id_ || QFileInfo::exists(PathOf(id, kRecordSuffix)))
            continue;
        QLockFile theirs(found.filePath());
        theirs.setStaleLockTime(0);
        if (theirs.tryLock(0))
            QFile::remove(PathOf(id, kFileSuffix));
    }
    const QFileInfoList drafts
        = QDir(folder_).entryInfoList({kPrefix + u'*' + kRecordSuffix}, QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo &found : drafts) {
        const QString id = found.fileName().sliced(kPrefix.size()).chopped(kRecordSuffix.size());
        if (id == id_)
            continue;
        // Held by a running window, or being offered by another one.
        QLockFile theirs(PathOf(id, kLockSuffix));
        theirs.setStaleLockTime(0);
        if (!theirs.tryLock(0))
            continue;
        const QString recordPath = found.filePath();
        const QString filePath = PathOf(id, kFileSuffix);
        if (!QFileInfo::exists(recordPath))
            continue; // offered and dealt with meanwhile
        const LeftDraft draft = ReadLeftDraft(recordPath, filePath);
        const bool restorable = draft.damage.isEmpty();
        const DraftAnswer answer = dialogs_.AskAboutDraft(DraftQuestion(draft), restorable);
        if (answer == DraftAnswer::Remove) {
            QFile::remove(recordPath);
            QFile::remove(filePath);
            continue;
        }
        if (answer != DraftAnswer::Restore || !restorable
            || (window_.HasUnsavedChanges() && !dialogs_.ConfirmReplaceUnsaved(Replacement::Load)))
            continue;
        window_.RestoreRecord(draft.record, draft.recordFile);
        // The draft becomes this window's own, so that it is never missing
        // between the restore and the next write.
        writer_->Wait();
        writer_->Forget();
        const QString ownRecord = PathOf(id_, kRecordSuffix), ownFile = PathOf(id_, kFileSuffix);
        QFile::remove(ownRecord);
        QFile::remove(ownFile);
        const bool moved
            = (!QFile::exists(filePath) || QFile::rename(filePath, ownFile)) && QFile::rename(recordPath, ownRecord);
        if (moved) {
            lastWritten_ = draft.record;
            lastWrittenFile_ = draft.recordFile;
        } else {
            lastWritten_.reset();
            WriteSettled();
        }
        return;
    }
}

void DraftKeeper::Discard()
{
    settle_.stop();
    if (writer_) {
        writer_->Remove();
        writer_->Wait();
        writer_.reset();
    }
    lastWritten_.reset();
    if (lock_)
        lock_->unlock();
}
