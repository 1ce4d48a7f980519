#include "print/Spooler.h"

#include "print/Alarm.h"

#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>

#include <QFileInfo>

#include <cups/cups.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/socket.h>

namespace Spooler {

namespace {

const QString kNotRunning = QStringLiteral("служба печати (CUPS) не запущена или недоступна");
const QString kSilent = QStringLiteral("служба печати (CUPS) не отвечает");
const QString kNoQueue = QStringLiteral("такой очереди печати нет");
const QString kNotAccepting = QStringLiteral("очередь печати не принимает задания");
const QString kStopped = QStringLiteral("очередь печати остановлена");
const QString kNoLibrary = QStringLiteral("библиотека службы печати CUPS не загружается, установите пакет cups");
const QString kNotInstalled = QStringLiteral("служба печати (CUPS) не установлена, установите пакет cups");
const QString kBroken = QStringLiteral("связь со службой печати (CUPS) прервалась посреди задания");
const QString kUnconfirmed = QStringLiteral("служба печати (CUPS) не подтвердила, что приняла задание целиком");

// The libcups functions the hand-over calls.
#define BLANKIR_CUPS_CALLS(X)                                                                                          \
    X(cupsCancelJob2)                                                                                                  \
    X(cupsCreateJob)                                                                                                   \
    X(cupsDoRequest)                                                                                                   \
    X(cupsEncryption)                                                                                                  \
    X(cupsGetResponse)                                                                                                 \
    X(cupsLastError)                                                                                                   \
    X(cupsLastErrorString)                                                                                             \
    X(cupsServer)                                                                                                      \
    X(cupsSetServer)                                                                                                   \
    X(cupsStartDocument)                                                                                               \
    X(cupsWriteRequestData)                                                                                            \
    X(httpAssembleURIf)                                                                                                \
    X(httpClose)                                                                                                       \
    X(httpConnect2)                                                                                                    \
    X(httpGetFd)                                                                                                       \
    X(httpSetTimeout)                                                                                                  \
    X(ippAddInteger)                                                                                                   \
    X(ippAddString)                                                                                                    \
    X(ippAddStrings)                                                                                                   \
    X(ippDelete)                                                                                                       \
    X(ippFindAttribute)                                                                                                \
    X(ippGetBoolean)                                                                                                   \
    X(ippGetCount)                                                                                                     \
    X(ippGetInteger)                                                                                                   \
    X(ippGetStatusCode)                                                                                                \
    X(ippGetString)                                                                                                    \
    X(ippNewRequest)                                                                                                   \
    X(ippPort)

// libcups is opened when a job is first handed over, not linked: it brings
// some twenty libraries of its own (GnuTLS, Kerberos, Avahi), which would
// otherwise load, and hold up the window, at every start.
struct CupsCalls {
#define BLANKIR_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    BLANKIR_CUPS_CALLS(BLANKIR_CUPS_MEMBER)
#undef BLANKIR_CUPS_MEMBER
};

Result<CupsCalls> LoadCups()
{
    void *library = dlopen("libcups.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return Failure{kNoLibrary, QString::fromLocal8Bit(dlerror())};
    CupsCalls calls;
#define BLANKIR_CUPS_RESOLVE(name)                                                                                     \
    calls.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                           \
    if (!calls.name)                                                                                                   \
        return Failure{kNoLibrary, QString::fromLocal8Bit(dlerror())};
    BLANKIR_CUPS_CALLS(BLANKIR_CUPS_RESOLVE)
#undef BLANKIR_CUPS_RESOLVE
    return calls;
}

// Loaded once; a library that is missing stays missing for the run.
const Result<CupsCalls> &Cups()
{
    static const Result<CupsCalls> calls = LoadCups();
    return calls;
}

using Connection = std::unique_ptr<http_t, decltype(&::httpClose)>;

QString CupsWords(const CupsCalls &cups)
{
    return QString::fromUtf8(cups.cupsLastErrorString());
}

// The server as the clerk or an administrator would write it: a socket's
// path, or the host with its port.
QString ServerShown(const CupsCalls &cups)
{
    const QString server = QString::fromUtf8(cups.cupsServer());
    if (server.startsWith(u'/'))
        return server;
    return QStringLiteral("%1:%2").arg(server.contains(u':') ? u'[' + server + u']' : server).arg(cups.ippPort());
}

// When the scheduler is this machine's own and is not installed at all,
// there is nothing to start: the package is named instead.
QString NotRunningCause(const CupsCalls &cups)
{
    const QString server = QString::fromUtf8(cups.cupsServer());
    const bool local = server.startsWith(u'/') || server == u"localhost" || server == u"127.0.0.1" || server == u"::1";
    return local && !QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd")) ? kNotInstalled : kNotRunning;
}

// The whole unattended print's end, when one is set; every exchange ends by it.
std::mutex wholeMutex;
std::optional<Clock::time_point> wholeEnd;

Clock::time_point ExchangeEnd(int seconds)
{
    const Clock::time_point own = Clock::now() + std::chrono::seconds(seconds);
    const std::lock_guard lock(wholeMutex);
    return wholeEnd ? std::min(own, *wholeEnd) : own;
}

// Ends the exchange on `http` when its alarm rings, however it is going: libcups
// gives up on a scheduler only after a stretch of silence, and one that
// trickles a byte every few seconds is never silent for long. The socket is
// shut down under libcups (which then fails the request) and again every
// tenth of a second, should libcups open another, until the exchange ends.
Alarm::Rung ShutDown(const CupsCalls &cups, http_t *http, std::atomic<bool> &passed)
{
    return [&cups, http, &passed](const Alarm::WaitForOwner &done) {
        passed = true;
        do
            if (const int fd = cups.httpGetFd(http); fd >= 0)
                ::shutdown(fd, SHUT_RDWR);
        while (!done(std::chrono::milliseconds(100)));
    };
}

// Our own connection to the scheduler, so that one that accepts the
// connection and then never answers, or answers a byte at a time, is given
// up on; libcups's default connection would wait for minutes. The whole
// exchange on it, connecting included, ends within the scheduler's time.
class Exchange {
public:
    static Result<std::unique_ptr<Exchange>> Open(const CupsCalls &cups)
    {
        const int seconds = SchedulerTimeoutSeconds();
        const Clock::time_point deadline = ExchangeEnd(seconds);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Failure{kSilent, ServerShown(cups)};
        Connection http(cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(),
                                          1, int(std::min<qint64>(left, 5000)), nullptr),
                        cups.httpClose);
        if (!http)
            return Failure{NotRunningCause(cups), ServerShown(cups)};
        return std::unique_ptr<Exchange>(new Exchange(cups, std::move(http), deadline));
    }

    http_t *Http() const { return http_.get(); }
    bool TimedOut() const { return timedOut_; }

private:
    Exchange(const CupsCalls &cups, Connection http, Clock::time_point deadline)
        : http_(std::move(http)), deadline_(deadline), watch_(deadline, ShutDown(cups, http_.get(), timedOut_))
    {
        // Asked after every second of silence: give up once the time is over.
        cups.httpSetTimeout(
            http_.get(), 1.0,
            [](http_t *, void *self) {
                Exchange &exchange = *static_cast<Exchange *>(self);
                if (Clock::now() < exchange.deadline_)
                    return 1; // wait on
                exchange.timedOut_ = true;
                return 0;
            },
            this);
    }

    // Destroyed in reverse: the watch ends before the connection closes.
    Connection http_;
    Clock::time_point deadline_;
    std::atomic<bool> timedOut_ = false;
    Alarm watch_;
};

// The cause for a request the scheduler did not carry out.
Failure RequestFailure(const CupsCalls &cups, bool timedOut, const QString &otherwise)
{
    if (timedOut)
        return Failure{kSilent, ServerShown(cups)};
    // A connection that closed mid-request leaves libcups saying that all
    // went well ("successful-ok", "Success"): those words would contradict
    // the failure they came with.
    const ipp_status_t status = cups.cupsLastError();
    const QString words = CupsWords(cups);
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE || words == u"Success" || words == u"successful-ok")
        return Failure{kBroken, ServerShown(cups)};
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND: return Failure{kNoQueue, words};
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return Failure{kNotAccepting, words};
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL: return Failure{kNotRunning, words};
    default: return Failure{otherwise, words};
    }
}

using Response = std::unique_ptr<ipp_t, decltype(&::ippDelete)>;

// Whether the scheduler holds job `job` with its document whole: libcups
// takes a connection that closed after the document for an accepted one,
// and a scheduler that swallowed the document keeps the job waiting for it
// ("job-incoming", no document). A job the scheduler no longer knows has
// been done (or cancelled) already, and is taken as accepted.
Result<> ConfirmJob(const CupsCalls &cups, const QByteArray &queue, int job)
{
    const Result<std::unique_ptr<Exchange>> exchange = Exchange::Open(cups);
    if (!exchange)
        return Failure{kUnconfirmed, exchange.Error().Text()};
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                          queue.constData());
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    static const char *const kWanted[] = {"job-state", "job-state-reasons", "number-of-documents"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(kWanted)),
                       nullptr, kWanted);
    const Response response(cups.cupsDoRequest(exchange.Value()->Http(), request, "/"), cups.ippDelete);
    const QString which = QStringLiteral("задание %1").arg(job);
    if (response && cups.ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND)
        return {};
    if (!response || cups.ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return Failure{kUnconfirmed,
                       which + QStringLiteral(": ")
                           + RequestFailure(cups, exchange.Value()->TimedOut(), kBroken).Text()};
    bool incoming = false;
    if (ipp_attribute_t *reasons = cups.ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_ZERO))
        for (int i = 0; i < cups.ippGetCount(reasons); ++i)
            incoming = incoming || qstrcmp(cups.ippGetString(reasons, i, nullptr), "job-incoming") == 0;
    ipp_attribute_t *documents = cups.ippFindAttribute(response.get(), "number-of-documents", IPP_TAG_INTEGER);
    ipp_attribute_t *state = cups.ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
    const int jobState = state ? cups.ippGetInteger(state, 0) : 0;
    if (incoming || (documents && cups.ippGetInteger(documents, 0) < 1))
        return Failure{kUnconfirmed, which + QStringLiteral(" осталось без документа")};
    if (jobState == IPP_JSTATE_ABORTED || jobState == IPP_JSTATE_CANCELED)
        return Failure{kUnconfirmed, which + QStringLiteral(" отменено")};
    return {};
}

} // namespace

int SchedulerTimeoutSeconds()
{
    // The whole exchange, connecting included, gets this long: the clerk
    // hears back within 30 seconds.
    constexpr int kMostSeconds = 25;
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("BLANKIR_CUPS_TIMEOUT", &ok);
    return ok && seconds > 0 ? std::min(seconds, kMostSeconds) : kMostSeconds;
}

Result<> CheckQueue(const QString &queue)
{
    if (!Cups())
        return Cups().Error();
    const CupsCalls &cups = Cups().Value();
    const Result<std::unique_ptr<Exchange>> exchange = Exchange::Open(cups);
    if (!exchange)
        return exchange.Error();
    http_t *const http = exchange.Value()->Http();
    // A printer name may carry an instance ("queue/instance"); CUPS wants the queue.
    const QByteArray name = queue.section(u'/', 0, 0).toLocal8Bit();
    // Asked on our connection: libcups's own look-ups (cupsGetNamedDest)
    // fall back to its default connection, which waits a minute per try.
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                          name.constData());
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const kWanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(kWanted)),
                       nullptr, kWanted);
    std::unique_ptr<ipp_t, decltype(&::ippDelete)> response(cups.cupsDoRequest(http, request, "/"), cups.ippDelete);
    if (!response || cups.cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return RequestFailure(cups, exchange.Value()->TimedOut(), kNoQueue);

    ipp_attribute_t *message = cups.ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT);
    const QString words = message ? QString::fromUtf8(cups.ippGetString(message, 0, nullptr)) : QString();
    if (ipp_attribute_t *accepting
        = cups.ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        accepting && !cups.ippGetBoolean(accepting, 0))
        return Failure{kNotAccepting, words};
    // A stopped queue takes the job and holds it without a word; the clerk
    // would wait at the printer for paper that never comes.
    if (ipp_attribute_t *state = cups.ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
        state && cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
        return Failure{kStopped, words};
    return {};
}

JobSettings SettingsOf(QPrinter &printer)
{
    // Driver options chosen in the dialog's properties, as name/value pairs.
    // Qt keeps them under a private engine property key (0xfe00).
    const auto cupsOptionsKey = static_cast<QPrintEngine::PrintEnginePropertyKey>(0xfe00);
    const QPageLayout layout = printer.pageLayout();
    return {layout.pageSize().key(), printer.copyCount(),
            printer.collateCopies(), printer.duplex(),
            layout.orientation(),    printer.printEngine()->property(cupsOptionsKey).toStringList()};
}

JobOptionList JobOptions(const JobSettings &settings)
{
    JobOptionList options;
    options.emplace_back("media", settings.media.toLocal8Bit());
    if (settings.copies > 1) {
        options.emplace_back("copies", QByteArray::number(settings.copies));
        if (settings.collate)
            options.emplace_back("Collate", "True");
    }
    const bool portrait = settings.orientation == QPageLayout::Portrait;
    switch (settings.duplex) {
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        // Bound on the side a reader turns the page on: the long edge of an
        // upright page, the short edge of a turned one.
        options.emplace_back("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    }
    if (!portrait)
        options.emplace_back("landscape", "");
    for (qsizetype i = 0; i + 1 < settings.driverOptions.size(); i += 2)
        options.emplace_back(settings.driverOptions[i].toLocal8Bit(), settings.driverOptions[i + 1].toLocal8Bit());
    return options;
}

Result<> Submit(const QString &queue, QIODevice &document, const QString &title, const JobOptionList &options)
{
    if (!Cups())
        return Cups().Error();
    const CupsCalls &cups = Cups().Value();
    std::vector<cups_option_t> cupsOptions;
    cupsOptions.reserve(options.size());
    for (const auto &[name, value] : options)
        cupsOptions.push_back({const_cast<char *>(name.constData()), const_cast<char *>(value.constData())});
    const Result<std::unique_ptr<Exchange>> exchange = Exchange::Open(cups);
    if (!exchange)
        return exchange.Error();
    // A printer name may carry an instance ("queue/instance"); CUPS wants the queue.
    const QByteArray name = queue.section(u'/', 0, 0).toLocal8Bit();
    http_t *const http = exchange.Value()->Http();
    const int job = cups.cupsCreateJob(http, name.constData(), title.toUtf8().constData(),
                                       static_cast<int>(cupsOptions.size()), cupsOptions.data());
    if (job <= 0)
        return RequestFailure(cups, exchange.Value()->TimedOut(), QStringLiteral("очередь печати отказала"));
    // The document is sent and its answer read here, not by cupsPrintFile2:
    // that one takes a connection closed before the answer for success.
    // A job left without its document would wait in the queue for it: it is
    // cancelled, on a connection of its own when this one is broken.
    const auto failed = [&](const QString &otherwise) {
        const Failure why = RequestFailure(cups, exchange.Value()->TimedOut(), otherwise);
        if (cups.cupsCancelJob2(http, name.constData(), job, 0) != IPP_STATUS_OK)
            if (const Result<std::unique_ptr<Exchange>> again = Exchange::Open(cups))
                cups.cupsCancelJob2(again.Value()->Http(), name.constData(), job, 0);
        return why;
    };
    if (cups.cupsStartDocument(http, name.constData(), job, "job.pdf", CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        return failed(kBroken);
    QByteArray piece(64 << 10, Qt::Uninitialized);
    for (qint64 got; (got = document.read(piece.data(), piece.size())) != 0;) {
        if (got < 0)
            return failed(QStringLiteral("не удалось прочитать файл задания"));
        if (cups.cupsWriteRequestData(http, piece.constData(), size_t(got)) != HTTP_STATUS_CONTINUE)
            return failed(kBroken);
    }
    const Response answer(cups.cupsGetResponse(http, "/"), cups.ippDelete);
    if (!answer || cups.ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return failed(kBroken);
    // Asked afresh on a connection of its own: the scheduler's own word on
    // what it holds. A job it holds without its document is cancelled.
    Result<> confirmed = ConfirmJob(cups, name, job);
    if (!confirmed)
        if (const Result<std::unique_ptr<Exchange>> again = Exchange::Open(cups))
            cups.cupsCancelJob2(again.Value()->Http(), name.constData(), job, 0);
    return confirmed;
}

WholePrint::WholePrint()
{
    const std::lock_guard lock(wholeMutex);
    end_ = Clock::now() + std::chrono::seconds(SchedulerTimeoutSeconds());
    wholeEnd = end_;
}

WholePrint::~WholePrint()
{
    const std::lock_guard lock(wholeMutex);
    wholeEnd.reset();
}

bool ServerAnswers()
{
    if (!Cups())
        return false;
    const CupsCalls &cups = Cups().Value();
    // Blocking, a second at most: the window asks before a print dialog.
    const Connection http(cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                            cups.cupsEncryption(), 1, 1000, nullptr),
                          cups.httpClose);
    return http != nullptr;
}

bool ServerAnswersAt(const QString &server)
{
    if (!Cups())
        return false;
    const CupsCalls &cups = Cups().Value();
    cups.cupsSetServer(server.toUtf8().constData());
    const bool answers = ServerAnswers();
    // Back to what CUPS_SERVER and the client configuration say.
    cups.cupsSetServer(nullptr);
    return answers;
}

} // namespace Spooler
