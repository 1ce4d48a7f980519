#pragma once

// What several tests build by hand: the record as the program starts with it,
// a PDF read back with poppler, a file size limit and scripted printer choices.
#include "record/ApplicantRecord.h"

#include <QFile>
#include <QList>
#include <QProcess>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The folder of the system's Liberation Sans 2 faces, and the package that
// installed them: fonts-liberation2 up to Debian 12, fonts-liberation after.
struct LiberationFonts {
    QString folder;
    QString package;
};
inline LiberationFonts InstalledLiberation()
{
    const QString two = QStringLiteral("/usr/share/fonts/truetype/liberation2");
    if (QFile::exists(two + QStringLiteral("/LiberationSans-Regular.ttf")))
        return {two, QStringLiteral("fonts-liberation2")};
    return {QStringLiteral("/usr/share/fonts/truetype/liberation"), QStringLiteral("fonts-liberation")};
}

// The record as the program starts with it.
inline ApplicantRecord FreshRecord()
{
    ApplicantRecord r;
    ResetRecord(r);
    return r;
}

// What a run of a program printed and how it ended.
struct Run {
    int exitCode = -1; // -1: it crashed or aborted, or did not end
    QString out;
    QString err;
};

// What a started run of the program left, once it ended; exit code -1 if it
// did not end within a minute or crashed.
inline Run Finished(QProcess &process)
{
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The standard output of one of poppler's tools; the test stops when it is
// missing or fails.
inline QByteArray RunPoppler(const QString &program, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        qFatal("%s is needed by this test (poppler-utils)", qPrintable(program));
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

struct PdfWord {
    QString text;
    double x, y;          // top-left, in points
    double right, bottom; // in points
};

struct PdfPage {
    double width, height; // points
    QList<PdfWord> words;
};

// qpdf's own reading of a PDF's structure, streams and fonts: poppler mends
// much silently. The test stops on any error or warning.
inline void CheckWithQpdf(const QString &pdf)
{
    const QString path = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (path.isEmpty())
        qFatal("qpdf is needed by this test");
    QProcess p;
    p.start(path, {QStringLiteral("--check"), pdf});
    const bool finished = p.waitForFinished(30000);
    const QByteArray said = p.readAllStandardOutput() + p.readAllStandardError();
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || said.contains("WARNING"))
        qFatal("qpdf --check %s: %s", qPrintable(pdf), said.constData());
}

// Every page of a PDF with its size and its words where pdftotext -bbox puts
// them; the file is checked with qpdf first.
inline QList<PdfPage> ReadPdf(const QString &pdf)
{
    CheckWithQpdf(pdf);
    QList<PdfPage> pages;
    QXmlStreamReader xml(RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        auto number = [&a](const char *name) { return a.value(QLatin1String(name)).toDouble(); };
        if (xml.name() == u"page") {
            pages.append({number("width"), number("height"), {}});
        } else if (xml.name() == u"word" && !pages.isEmpty()) {
            const double x = number("xMin"), y = number("yMin"), right = number("xMax"), bottom = number("yMax");
            pages.last().words.append({xml.readElementText(), x, y, right, bottom});
        }
    }
    if (xml.hasError())
        qFatal("pdftotext output: %s", qPrintable(xml.errorString()));
    return pages;
}

// Page sizes in points, as pdfinfo reports them.
inline QList<QSizeF> PdfPageSizes(const QString &pdf)
{
    const QString info = QString::fromUtf8(
        RunPoppler(QStringLiteral("pdfinfo"),
                   {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"), pdf}));
    QList<QSizeF> sizes;
    for (const QString &line : info.split(u'\n')) {
        // "Page    1 size: 595.276 x 841.89 pts (A4)"
        const QStringList parts = line.simplified().split(u' ');
        if (parts.size() >= 6 && parts[0] == u"Page" && parts[2] == u"size:" && parts[4] == u"x")
            sizes.append({parts[3].toDouble(), parts[5].toDouble()});
    }
    return sizes;
}

// While it lives, files this process writes stop at `bytes`, as on a full disk,
// and for root as well; the write fails instead of the process being killed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool Active() const { return active_; }

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
    bool active_ = false;
};

// A device that takes every byte and one that is always full: /dev/null and
// /dev/full themselves for an ordinary user, and nodes of the same kind made
// in `dir` for root, so that code which might still replace its target never
// touches the machine's own devices. Empty names when a node could not be made.
struct TestDevices {
    QString null;
    QString full;
};

inline TestDevices MakeTestDevices(const QString &dir)
{
    if (::geteuid() != 0)
        return {QStringLiteral("/dev/null"), QStringLiteral("/dev/full")};
    TestDevices made{dir + QStringLiteral("/null"), dir + QStringLiteral("/full")};
    if (::mknod(QFile::encodeName(made.null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0
        || ::mknod(QFile::encodeName(made.full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        return {};
    return made;
}

inline bool IsCharDevice(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Makes a named pipe at `fifo`, runs `write` while another thread reads the
// pipe to its end, and gives back what came through; false when the pipe
// could not be made.
template<class Write> std::optional<QByteArray> ThroughFifo(const QString &fifo, Write write)
{
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        return std::nullopt;
    QByteArray received;
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    write();
    reader.join();
    return received;
}
