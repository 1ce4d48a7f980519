// Many records in one run (see Batch.h).
#include "cli/Batch.h"

#include "cli/Commands.h"
#include "cli/Console.h"
#include "draw/SheetFonts.h"
#include "record/FileProblems.h"
#include "record/FolderEntries.h"
#include "record/OutputFile.h"
#include "record/RecordFile.h"
#include "record/StopSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral("blankir");
// What the signal handler uses: plain bytes and numbers, set up before the
// first record, since a handler may call only async-signal-safe functions.
constexpr size_t kMaxPath = 4096;
// How many records of a batch export may be in hand at once: the one being
// drawn and those whose PDFs are being put in place.
constexpr int kInHand = 16;
char partialPrefix[kInHand][kMaxPath];            // "/canonical/folder/a.pdf." while a.pdf is written
volatile sig_atomic_t partialPrefixSize[kInHand]; // 0 while the slot is free
// The records told done, for the handler. Lock-free, so that it may read it.
std::atomic<long> recordsDone;
static_assert(std::atomic<long>::is_always_lock_free);
char stopHead[512];
size_t stopHeadSize;
char stopTail[256];
size_t stopTailSize;
volatile sig_atomic_t clearProgressOnStop;
// What BatchSummaryNow() tells, set while a batch runs.
std::atomic<qsizetype> runningTotal = 0;
std::atomic<CommandLine::Action> runningAction = CommandLine::Action::Check;

void WriteRaw(const char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

// The PDF in hand is written to a file of its own beside its final name
// (OutputFile replaces files atomically), named "a.pdf." and some letters,
// or to an unnamed one that vanishes with the process. Only a file this
// process holds open is removed, never one of the clerk's.
void RemovePartialOutput(int slot)
{
    const size_t prefixSize = static_cast<size_t>(partialPrefixSize[slot]);
    if (prefixSize == 0)
        return;
    const int fds = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0)
        return;
    ForEachFolderEntry(fds, [&](const char *name) {
        char target[kMaxPath];
        const ssize_t targetSize = ::readlinkat(fds, name, target, sizeof target - 1);
        if (targetSize > static_cast<ssize_t>(prefixSize)
            && std::memcmp(target, partialPrefix[slot], prefixSize) == 0) {
            target[targetSize] = '\0';
            ::unlink(target);
        }
    });
    ::close(fds);
}

void OnStop(int signalNumber)
{
    for (int slot = 0; slot < kInHand; ++slot)
        RemovePartialOutput(slot);
    if (clearProgressOnStop)
        WriteRaw("\r\033[K", 4);
    WriteRaw(stopHead, stopHeadSize);
    char digits[24];
    size_t at = sizeof digits;
    unsigned long done = static_cast<unsigned long>(recordsDone.load());
    do {
        digits[--at] = static_cast<char>('0' + done % 10);
        done /= 10;
    } while (done > 0 && at > 0);
    WriteRaw(digits + at, sizeof digits - at);
    WriteRaw(stopTail, stopTailSize);
    ::_exit(128 + signalNumber);
}

// The stop signals go to OnStop for as long as the run lasts.
class StopHandlers {
public:
    StopHandlers()
    {
        struct sigaction action = {};
        action.sa_handler = OnStop;
        action.sa_mask = StopSignals();
        TakeStopSignals(action, previous_, taken_);
    }
    ~StopHandlers() { GiveBackStopSignals(previous_, taken_); }
    StopHandlers(const StopHandlers &) = delete;
    StopHandlers &operator=(const StopHandlers &) = delete;

private:
    struct sigaction previous_[kStopSignalCount] = {};
    bool taken_[kStopSignalCount]{};
};

// Sets what the handler removes; the stop signals wait meanwhile, so that the
// handler never sees half a name.
void SetPartialPrefix(int slot, const QByteArray &prefix)
{
    const sigset_t stops = StopSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    const size_t size = static_cast<size_t>(prefix.size()) < kMaxPath ? static_cast<size_t>(prefix.size()) : 0;
    std::memcpy(partialPrefix[slot], prefix.constData(), size);
    partialPrefixSize[slot] = static_cast<sig_atomic_t>(size);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Blocks the stop signals on the calling thread, for the life of this
// object, so that a thread started meanwhile never takes them: the handler
// then runs where no new file is begun.
class StopSignalsBlocked {
public:
    StopSignalsBlocked()
    {
        const sigset_t stops = StopSignals();
        pthread_sigmask(SIG_BLOCK, &stops, &previous_);
    }
    ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignalsBlocked(const StopSignalsBlocked &) = delete;
    StopSignalsBlocked &operator=(const StopSignalsBlocked &) = delete;

private:
    sigset_t previous_;
};

// A record of a batch export from the moment it is drawn until it is told.
struct RecordInHand {
    CommandLine command;
    int code = 0;                     // the export's exit code; 0 with a PDF to put in place
    std::unique_ptr<OutputFile> file; // none where nothing was drawn
    HeldLines lines;                  // what it said meanwhile
    int slot = -1;                    // its partial prefix
    // The putter's, under its lock.
    bool taken = false;    // a thread puts it in place
    bool named = false;    // its name is in place, its folder not yet flushed
    bool flushing = false; // its folder is being flushed
    bool over = false;     // in place for good, or failed
    QByteArray folder;
    Result<> result;
};

// Puts a batch's PDFs in place behind its drawing. Each PDF is flushed and
// renamed by a thread of its own, several at once: a journaled file system
// commits the flushes that wait at the same moment together, so a busy disk
// costs the batch one wait for many PDFs, not one for each. The folder is
// then flushed once for all the names put in it meanwhile. The records are
// told in their order, each as soon as it and those before it are over, by
// whichever thread finds it so: a record's PDF in place for good is counted
// at once, also while the next one takes long to draw.
class PdfPutter {
public:
    using Tell = std::function<void(RecordInHand &record)>;

    explicit PdfPutter(Tell tell) : tell_(std::move(tell))
    {
        const StopSignalsBlocked blocked;
        for (std::thread &thread : threads_)
            thread = std::thread([this] { Run(); });
    }
    ~PdfPutter()
    {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        work_.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
    }
    PdfPutter(const PdfPutter &) = delete;
    PdfPutter &operator=(const PdfPutter &) = delete;

    // A slot of the partial prefixes, free until its record is told.
    // Waits while kInHand records are in hand.
    int TakeSlot()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return InHand() < kInHand; });
        const auto free = std::find(slotUsed_.begin(), slotUsed_.end(), false);
        *free = true;
        return int(free - slotUsed_.begin());
    }
    void Add(std::unique_ptr<RecordInHand> record)
    {
        std::unique_lock lock(mutex_);
        record->over = !record->file;
        const bool toPut = !records_.emplace_back(std::move(record))->over;
        TellOver(lock);
        lock.unlock();
        if (toPut)
            work_.notify_one();
    }
    // Waits until every record is told.
    void TellAll()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return InHand() == 0; });
    }

private:
    qsizetype InHand() const { return qsizetype(records_.size()) + (telling_ ? 1 : 0); }

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            RecordInHand *record = nullptr;
            work_.wait(lock, [&] {
                for (const auto &inHand : records_)
                    if (!inHand->taken && !inHand->over) {
                        record = inHand.get();
                        return true;
                    }
                return quit_;
            });
            if (!record)
                return;
            record->taken = true;
            lock.unlock();
            QByteArray folder;
            Result<> put = record->file->PutInPlace(folder);
            lock.lock();
            record->result = std::move(put);
            record->folder = std::move(folder);
            record->named = record->result && !record->folder.isEmpty();
            record->over = !record->named;
            FlushFolders(lock);
            TellOver(lock);
        }
    }

    // One thread at a time flushes the folders of every name put in place
    // since the last flush began; the names put while it flushes wait for
    // its next round.
    void FlushFolders(std::unique_lock<std::mutex> &lock)
    {
        while (!flushing_) {
            std::vector<RecordInHand *> named;
            std::vector<QByteArray> folders;
            for (const auto &record : records_)
                if (record->named && !record->flushing) {
                    named.push_back(record.get());
                    record->flushing = true;
                    if (std::find(folders.begin(), folders.end(), record->folder) == folders.end())
                        folders.push_back(record->folder);
                }
            if (named.empty())
                return;
            flushing_ = true;
            lock.unlock();
            std::vector<int> errors;
            for (const QByteArray &folder : folders)
                errors.push_back(FlushFolder(folder));
            lock.lock();
            for (RecordInHand *record : named) {
                const auto at = std::find(folders.begin(), folders.end(), record->folder) - folders.begin();
                if (const int why = errors[size_t(at)]; why != 0)
                    record->result = WriteFailure(record->command.pdfPath, why);
                record->over = true;
            }
            flushing_ = false;
        }
    }

    // Tells the first records while they are over, one thread at a time.
    void TellOver(std::unique_lock<std::mutex> &lock)
    {
        while (!telling_ && !records_.empty() && records_.front()->over) {
            std::unique_ptr<RecordInHand> first = std::move(records_.front());
            records_.pop_front();
            telling_ = true;
            lock.unlock();
            tell_(*first);
            const int slot = first->slot;
            first.reset(); // its file closed before its slot is given again
            SetPartialPrefix(slot, {});
            lock.lock();
            slotUsed_[size_t(slot)] = false;
            telling_ = false;
            changed_.notify_all();
        }
    }

    const Tell tell_;
    std::mutex mutex_;
    std::condition_variable work_;    // a PDF to put in place, or the end
    std::condition_variable changed_; // a record told
    std::deque<std::unique_ptr<RecordInHand>> records_;
    std::array<bool, kInHand> slotUsed_{};
    bool flushing_ = false;
    bool telling_ = false;
    bool quit_ = false;
    std::array<std::thread, kInHand> threads_;
};

void CopyInto(const QByteArray &bytes, char *into, size_t capacity, size_t &size)
{
    size = std::min(static_cast<size_t>(bytes.size()), capacity);
    std::memcpy(into, bytes.constData(), size);
}

// «из 21 анкеты», «из 200 анкет».
QString OfRecords(qsizetype count)
{
    const bool one = count % 10 == 1 && count % 100 != 11;
    return QStringLiteral("из %1 %2").arg(count).arg(one ? u"анкеты" : u"анкет");
}

QString DoneVerb(CommandLine::Action action)
{
    switch (action) {
    case CommandLine::Action::ExportPdf: return QStringLiteral("выгружено в PDF");
    case CommandLine::Action::Check: return QStringLiteral("проверено");
    default: return QStringLiteral("напечатано");
    }
}

QString NothingDone(CommandLine::Action action)
{
    switch (action) {
    case CommandLine::Action::ExportPdf: return QStringLiteral("PDF не записаны");
    case CommandLine::Action::Check: return QStringLiteral("проверка не сделана");
    default: return QStringLiteral("бланки не напечатаны");
    }
}

struct RecordList {
    QStringList paths;
    QString problem; // why there is no list
    int exitCode = 0;
};

// The limits of a list of names, as a record file has them: a list is not
// read without end (/dev/zero), nor waited on for ever (a pipe nobody writes
// to), nor is a line that is no file name kept whole and shown.
constexpr qint64 kMaxListBytes = kMaxRecordFileBytes;
// The longest path the system opens (PATH_MAX, its terminating NUL included).
constexpr qsizetype kMaxNameBytes = 4095;
constexpr qsizetype kMaxListNames = 1000000;

// The list's bytes from `fd`, to its end or to the first limit passed; the
// lines are taken apart as they come.
class ListReader {
public:
    ListReader(RecordList &list, const QString &shownList) : list_(list), shownList_(shownList) { }

    // False, with the list's problem set, where it cannot be used.
    bool Read(int fd, bool stream)
    {
        QByteArray piece(64 << 10, Qt::Uninitialized);
        QByteArray pending; // a line not yet ended
        for (;;) {
            if (stream && !WaitForBytes(fd))
                return Fail(
                    QStringLiteral("за %1 секунд не пришло ни байта: в него никто не пишет").arg(kStreamWaitSeconds),
                    kExitFailed);
            const ssize_t got = ::read(fd, piece.data(), size_t(piece.size()));
            if (got < 0 && (errno == EINTR || (stream && errno == EAGAIN)))
                continue;
            if (got < 0)
                return Fail(QStringLiteral("ошибка чтения (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))),
                            kExitFailed);
            if (got == 0)
                return pending.isEmpty() || Take(pending);
            total_ += got;
            if (total_ > kMaxListBytes)
                return Fail(QStringLiteral("он больше %1 МБ").arg(kMaxListBytes >> 20), kExitUsage);
            QByteArrayView rest(piece.constData(), got);
            for (qsizetype lf; (lf = rest.indexOf('\n')) >= 0; rest = rest.sliced(lf + 1)) {
                pending += rest.first(lf);
                if (!Take(pending))
                    return false;
                pending.clear();
            }
            pending += rest;
            if (pending.size() > kMaxNameBytes + 1)
                return TooLong(lineNumber_ + 1);
        }
    }

private:
    // Waits for bytes, or the end of them, from a pipe or socket.
    static bool WaitForBytes(int fd)
    {
        pollfd ready{fd, POLLIN, 0};
        int got;
        do
            got = ::poll(&ready, 1, kStreamWaitSeconds * 1000);
        while (got < 0 && errno == EINTR);
        return got != 0;
    }

    bool Fail(const QString &why, int exitCode)
    {
        list_.problem = QStringLiteral("список файлов из %1 не прочитан: %2").arg(shownList_, why);
        list_.exitCode = exitCode;
        return false;
    }

    bool TooLong(qsizetype line)
    {
        return Fail(
            QStringLiteral("строка %1 длиннее %2 байт, а имя файла не бывает длиннее").arg(line).arg(kMaxNameBytes),
            kExitUsage);
    }

    // One line, its LF gone (a CR before it is part of the line end; empty lines are passed over).
    bool Take(QByteArray &line)
    {
        ++lineNumber_;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return true;
        if (line.size() > kMaxNameBytes)
            return TooLong(lineNumber_);
        if (line.contains('\0'))
            return Fail(QStringLiteral("в строке %1 есть нулевой байт, а в имени файла его не бывает").arg(lineNumber_),
                        kExitUsage);
        const QString name = QString::fromUtf8(line);
        if (name.toUtf8() != line)
            return Fail(QStringLiteral("имя файла в строке %1 не в кодировке UTF-8").arg(lineNumber_), kExitUsage);
        if (list_.paths.size() >= kMaxListNames)
            return Fail(QStringLiteral("в нём больше %1 имён").arg(kMaxListNames), kExitUsage);
        list_.paths << name;
        return true;
    }

    RecordList &list_;
    const QString &shownList_;
    qint64 total_ = 0;
    qsizetype lineNumber_ = 0;
};

// The names given, then those of the list, one a line.
RecordList ReadRecordList(const CommandLine &command)
{
    RecordList list{command.recordPaths, {}, 0};
    if (command.filesFrom.isEmpty())
        return list;
    const bool fromStdin = command.filesFrom == u"-";
    const QString shownList = fromStdin ? QStringLiteral("стандартного ввода") : QuotedPath(command.filesFrom);
    // Opened without waiting: opening a named pipe waits for a writer, for
    // ever when there is none.
    const int fd = fromStdin
        ? STDIN_FILENO
        : ::open(QFile::encodeName(command.filesFrom).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const QString why = ReadProblemAt(command.filesFrom);
        list.problem = QStringLiteral("не удалось прочитать список файлов из %1: %2")
                           .arg(shownList, why.isEmpty() ? QStringLiteral("ошибка чтения") : why);
        list.exitCode = kExitFailed;
        return list;
    }
    struct stat st = {};
    const bool known = ::fstat(fd, &st) == 0;
    const bool stream = known && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    // A pipe from a shell (find … |) is waited on as long as it keeps coming;
    // a named one nobody opens for writing reads as ended at once, and polls
    // as not ready: the wait covers it too.
    if (!fromStdin && !stream)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (known && S_ISDIR(st.st_mode)) {
        list.problem = QStringLiteral("не удалось прочитать список файлов из %1: это папка, а не файл").arg(shownList);
        list.exitCode = kExitFailed;
    } else if (known && S_ISREG(st.st_mode) && st.st_size > kMaxListBytes) {
        list.problem = QStringLiteral("список файлов из %1 не прочитан: он больше %2 МБ")
                           .arg(shownList)
                           .arg(kMaxListBytes >> 20);
        list.exitCode = kExitUsage;
    } else {
        ListReader(list, shownList).Read(fd, stream);
    }
    if (!fromStdin)
        ::close(fd);
    return list;
}

// The PDF of each record, and whether two records would share one or a PDF
// would fall on a record: refused before anything is written.
QString PlanPdfs(const QString &folder, const QStringList &records, QStringList &pdfs)
{
    QHash<QString, qsizetype> byName;
    QSet<QString> recordFiles;
    for (const QString &record : records)
        if (const QString canonical = QFileInfo(record).canonicalFilePath(); !canonical.isEmpty())
            recordFiles.insert(canonical);
    const QDir dir(folder);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString name = PdfNameFor(records[i]);
        pdfs << (name.isEmpty() ? QString() : dir.filePath(name));
        if (name.isEmpty())
            continue;
        if (const auto first = byName.constFind(name); first != byName.constEnd())
            return QStringLiteral("анкеты %1 и %2 дали бы один файл PDF %3: выгрузите их в разные папки "
                                  "или переименуйте одну из них")
                .arg(QuotedPath(records[*first]), QuotedPath(records[i]), QuotedPath(pdfs.constLast()));
        byName.insert(name, i);
        if (const QString canonical = QFileInfo(pdfs.constLast()).canonicalFilePath();
            !canonical.isEmpty() && recordFiles.contains(canonical))
            return QStringLiteral("PDF анкеты %1 записался бы поверх файла анкеты %2")
                .arg(QuotedPath(records[i]), QuotedPath(pdfs.constLast()));
    }
    return {};
}

int RunBatch(const CommandLine &command, RecordCommand perRecord, const BatchCheck &before)
{
    const RecordList list = ReadRecordList(command);
    if (!list.problem.isEmpty()) {
        FailCommand(list.problem);
        return list.exitCode;
    }
    // `find … | blankir --check --files-from -` that finds nothing has
    // nothing to do, which is no failure.
    if (list.paths.isEmpty()) {
        WriteStderr(kProgram
                    + QStringLiteral(": замечание: в списке файлов из %1 нет ни одного имени, делать нечего.\n")
                          .arg(command.filesFrom == u"-" ? QStringLiteral("стандартного ввода")
                                                         : QuotedPath(command.filesFrom)));
        return 0;
    }
    const QStringList &records = list.paths;
    const qsizetype total = records.size();
    const bool exporting = command.action == CommandLine::Action::ExportPdf;
    QStringList pdfs;
    if (exporting) {
        if (const QString clash = PlanPdfs(command.pdfPath, records, pdfs); !clash.isEmpty()) {
            FailCommand(clash);
            return kExitUsage;
        }
    }
    const QString verb = DoneVerb(command.action);
    const auto summary
        = [&](qsizetype done) { return QStringLiteral("%1 %2 %3").arg(verb).arg(done).arg(OfRecords(total)); };

    // The face and the queue are the same for every record: one line, not one per record.
    QString cannot;
    if (const Result<> face = CheckSheetFace(); !face)
        cannot = NothingDone(command.action) + QStringLiteral(": ") + face.Error().Text();
    else if (before)
        cannot = before();
    if (!cannot.isEmpty()) {
        FailCommand(cannot);
        FailCommand(summary(0));
        return kExitFailed;
    }

    const QString folder = exporting ? QFileInfo(command.pdfPath).canonicalFilePath() : QString();
    const bool progress = ::isatty(STDERR_FILENO) == 1;
    recordsDone = 0;
    clearProgressOnStop = progress;
    CopyInto((kProgram + QStringLiteral(": прервано: ") + verb + u' ').toLocal8Bit(), stopHead, sizeof stopHead,
             stopHeadSize);
    CopyInto((u' ' + OfRecords(total) + QStringLiteral(".\n")).toLocal8Bit(), stopTail, sizeof stopTail, stopTailSize);
    const StopHandlers stopHandlers;

    runningAction = command.action;
    runningTotal = total;
    std::optional<BatchConsole> console(std::in_place, total, progress);
    qsizetype done = 0;
    bool lost = false;
    // A record is told once it and those before it are over: what it said,
    // then how putting its PDF in place went; counted once in place for good.
    std::optional<PdfPutter> putter;
    if (exporting)
        putter.emplace([](RecordInHand &record) {
            record.lines.Release();
            // One that failed before its PDF was drawn said so among its lines.
            if (record.code == 0 && !record.result)
                ExportFailed(record.command, record.result.Error());
            else if (record.code == 0)
                ++recordsDone;
        });
    for (qsizetype i = 0; i < total; ++i) {
        const QString &path = records[i];
        CommandLine one = command;
        one.batch = false;
        one.filesFrom.clear();
        one.recordPath = path;
        one.recordPaths = QStringList{path};
        console->Begin(i + 1, path);

        if (exporting) {
            auto record = std::make_unique<RecordInHand>();
            record->slot = putter->TakeSlot();
            HoldLines();
            if (pdfs[i].isEmpty()) {
                record->code
                    = FailCommand(QStringLiteral("из имени %1 не составить имя файла PDF").arg(QuotedPath(path)));
            } else {
                one.pdfPath = pdfs[i];
                SetPartialPrefix(record->slot,
                                 QFile::encodeName(QDir(folder).filePath(QFileInfo(pdfs[i]).fileName()) + u'.'));
                record->code = ExportRecord(one, [&](std::unique_ptr<OutputFile> file) {
                    record->file = std::move(file);
                    return 0;
                });
            }
            record->lines = TakeHeldLines();
            record->command = std::move(one);
            putter->Add(std::move(record));
            continue;
        }
        const int code = perRecord(one);
        if (code == 0 || (command.action == CommandLine::Action::Check && code == kExitWillNotFit)) {
            recordsDone = ++done;
            lost = lost || code == kExitWillNotFit;
        }
    }
    if (putter) {
        putter->TellAll();
        done = recordsDone;
    }
    putter.reset();
    console.reset();
    runningTotal = 0;
    if (done < total) {
        FailCommand(summary(done));
        return kExitFailed;
    }
    return lost ? kExitWillNotFit : 0;
}

} // namespace

QString PdfNameFor(const QString &recordPath)
{
    const QFileInfo info(recordPath);
    const QString file = info.fileName();
    if (file.isEmpty() || file == u"." || file == u"..")
        return {};
    // "a.vkt" → "a.pdf"; a name with no other dot than the first (".vkt") keeps it whole.
    const QString base = info.completeBaseName();
    return (base.isEmpty() ? file : base) + QStringLiteral(".pdf");
}

QString BatchSummaryNow()
{
    const qsizetype total = runningTotal;
    if (total == 0)
        return {};
    return QStringLiteral("%1 %2 %3").arg(DoneVerb(runningAction)).arg(qsizetype(recordsDone)).arg(OfRecords(total));
}

int RunRecords(const CommandLine &command, RecordCommand perRecord, const BatchCheck &before)
{
    if (!command.batch)
        return perRecord(command);
    return RunBatch(command, perRecord, before);
}
