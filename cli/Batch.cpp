// Many records in one run (see Batch.h).
#include "cli/Batch.h"

#include "cli/Console.h"
#include "draw/SheetFonts.h"
#include "record/FileProblems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <optional>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral("blankir");
// What the signal handler uses: plain bytes and numbers, set up before the
// first record, since a handler may call only async-signal-safe functions.
constexpr size_t kMaxPath = 4096;
char partialPrefix[kMaxPath];            // "/canonical/folder/a.pdf." while a.pdf is written
volatile sig_atomic_t partialPrefixSize; // 0 while no PDF is written
volatile sig_atomic_t recordsDone;
char stopHead[512];
size_t stopHeadSize;
char stopTail[256];
size_t stopTailSize;
volatile sig_atomic_t clearProgressOnStop;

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
void RemovePartialOutput()
{
    const size_t prefixSize = static_cast<size_t>(partialPrefixSize);
    if (prefixSize == 0)
        return;
    const int fds = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0)
        return;
    alignas(8) char entries[4096];
    for (;;) {
        const long size = ::syscall(SYS_getdents64, fds, entries, sizeof entries);
        if (size <= 0)
            break;
        for (long at = 0; at < size;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            unsigned short length;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char *name = entries + at + 19;
            char target[kMaxPath];
            const ssize_t targetSize = ::readlinkat(fds, name, target, sizeof target - 1);
            if (targetSize > static_cast<ssize_t>(prefixSize) && std::memcmp(target, partialPrefix, prefixSize) == 0) {
                target[targetSize] = '\0';
                ::unlink(target);
            }
            at += length;
        }
    }
    ::close(fds);
}

void OnStop(int signalNumber)
{
    RemovePartialOutput();
    if (clearProgressOnStop)
        WriteRaw("\r\033[K", 4);
    WriteRaw(stopHead, stopHeadSize);
    char digits[24];
    size_t at = sizeof digits;
    unsigned long done = static_cast<unsigned long>(recordsDone);
    do {
        digits[--at] = static_cast<char>('0' + done % 10);
        done /= 10;
    } while (done > 0 && at > 0);
    WriteRaw(digits + at, sizeof digits - at);
    WriteRaw(stopTail, stopTailSize);
    ::_exit(128 + signalNumber);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The stop signals go to OnStop for as long as the run lasts.
class StopHandlers {
public:
    StopHandlers()
    {
        struct sigaction action = {};
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        for (const int signalNumber : kStopSignals)
            sigaddset(&action.sa_mask, signalNumber);
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &action, &previous_[i]);
    }
    ~StopHandlers()
    {
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &previous_[i], nullptr);
    }
    StopHandlers(const StopHandlers &) = delete;
    StopHandlers &operator=(const StopHandlers &) = delete;

private:
    struct sigaction previous_[std::size(kStopSignals)]{};
};

// Sets what the handler removes; the stop signals wait meanwhile, so that the
// handler never sees half a name.
void SetPartialPrefix(const QByteArray &prefix)
{
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (const int signalNumber : kStopSignals)
        sigaddset(&stops, signalNumber);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    const size_t size = static_cast<size_t>(prefix.size()) < kMaxPath ? static_cast<size_t>(prefix.size()) : 0;
    std::memcpy(partialPrefix, prefix.constData(), size);
    partialPrefixSize = static_cast<sig_atomic_t>(size);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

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

// The names given, then those of the list, one a line (a CR before the line
// end is part of the line end; empty lines are passed over).
RecordList ReadRecordList(const CommandLine &command)
{
    RecordList list{command.recordPaths, {}, 0};
    if (command.filesFrom.isEmpty())
        return list;
    const bool fromStdin = command.filesFrom == u"-";
    const QString shownList = fromStdin ? QStringLiteral("стандартного ввода") : QuotedPath(command.filesFrom);
    QFile file;
    const bool opened = fromStdin ? file.open(stdin, QIODevice::ReadOnly)
                                  : (file.setFileName(command.filesFrom), file.open(QIODevice::ReadOnly));
    QByteArray bytes;
    if (opened)
        bytes = file.readAll();
    if (!opened || file.error() != QFileDevice::NoError) {
        const QString why = fromStdin ? QString() : ReadProblemAt(command.filesFrom);
        list.problem = QStringLiteral("не удалось прочитать список файлов из %1: %2")
                           .arg(shownList, why.isEmpty() ? QStringLiteral("ошибка чтения") : why);
        list.exitCode = kExitFailed;
        return list;
    }
    int lineNumber = 0;
    for (QByteArray line : bytes.split('\n')) {
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QString name = QString::fromUtf8(line);
        if (name.toUtf8() != line) {
            list.problem = QStringLiteral("имя файла в строке %1 списка из %2 не в кодировке UTF-8")
                               .arg(lineNumber)
                               .arg(shownList);
            list.exitCode = kExitUsage;
            return list;
        }
        list.paths << name;
    }
    if (list.paths.isEmpty()) {
        list.problem = QStringLiteral("в списке файлов из %1 нет ни одного имени").arg(shownList);
        list.exitCode = kExitUsage;
    }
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

    std::optional<BatchConsole> console(std::in_place, total, progress);
    qsizetype done = 0;
    bool lost = false;
    for (qsizetype i = 0; i < total; ++i) {
        const QString &path = records[i];
        CommandLine one = command;
        one.batch = false;
        one.filesFrom.clear();
        one.recordPath = path;
        one.recordPaths = QStringList{path};
        console->Begin(i + 1, path);

        int code = 0;
        if (exporting && pdfs[i].isEmpty()) {
            code = FailCommand(QStringLiteral("из имени %1 не составить имя файла PDF").arg(QuotedPath(path)));
        } else {
            if (exporting) {
                one.pdfPath = pdfs[i];
                SetPartialPrefix(QFile::encodeName(QDir(folder).filePath(QFileInfo(pdfs[i]).fileName()) + u'.'));
            }
            code = perRecord(one);
            SetPartialPrefix({});
        }
        if (code == 0 || (command.action == CommandLine::Action::Check && code == kExitWillNotFit)) {
            ++done;
            recordsDone = static_cast<sig_atomic_t>(done);
            lost = lost || code == kExitWillNotFit;
        }
    }
    console.reset();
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

int RunRecords(const CommandLine &command, RecordCommand perRecord, const BatchCheck &before)
{
    if (!command.batch)
        return perRecord(command);
    return RunBatch(command, perRecord, before);
}
