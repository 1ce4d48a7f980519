#include "print/Spooler.h"

#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>

#include <cups/cups.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace Spooler {

namespace {

const QString kNotRunning = QStringLiteral("служба печати (CUPS) не запущена или недоступна");
const QString kSilent = QStringLiteral("служба печати (CUPS) не отвечает");
const QString kNoQueue = QStringLiteral("такой очереди печати нет");
const QString kNotAccepting = QStringLiteral("очередь печати не принимает задания");
const QString kStopped = QStringLiteral("очередь печати остановлена");
const QString kNoLibrary = QStringLiteral("библиотека службы печати CUPS не загружается");

// The libcups functions the hand-over calls.
#define BLANKIR_CUPS_CALLS(X)                                                                                          \
    X(cupsDoRequest)                                                                                                   \
    X(cupsEncryption)                                                                                                  \
    X(cupsLastError)                                                                                                   \
    X(cupsLastErrorString)                                                                                             \
    X(cupsPrintFile2)                                                                                                  \
    X(cupsServer)                                                                                                      \
    X(httpAssembleURIf)                                                                                                \
    X(httpClose)                                                                                                       \
    X(httpConnect2)                                                                                                    \
    X(httpGetFd)                                                                                                       \
    X(httpSetTimeout)                                                                                                  \
    X(ippAddString)                                                                                                    \
    X(ippAddStrings)                                                                                                   \
    X(ippDelete)                                                                                                       \
    X(ippFindAttribute)                                                                                                \
    X(ippGetBoolean)                                                                                                   \
    X(ippGetInteger)                                                                                                   \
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
using Clock = std::chrono::steady_clock;

QString CupsWords(const CupsCalls &cups)
{
    return QString::fromUtf8(cups.cupsLastErrorString());
}

// Ends the exchange on `http` at `deadline`, however it is going: libcups
// gives up on a scheduler only after a stretch of silence, and one that
// trickles a byte every few seconds is never silent for long. The socket is
// shut down under libcups (which then fails the request) and again every
// tenth of a second, should libcups open another, until the exchange ends.
class Deadline {
public:
    Deadline(const CupsCalls &cups, http_t *http, Clock::time_point deadline, std::atomic<bool> &passed)
        : thread_([this, &cups, http, deadline, &passed] {
              std::unique_lock lock(mutex_);
              if (ended_.wait_until(lock, deadline, [this] { return over_; }))
                  return;
              passed = true;
              do
                  if (const int fd = cups.httpGetFd(http); fd >= 0)
                      ::shutdown(fd, SHUT_RDWR);
              while (!ended_.wait_for(lock, std::chrono::milliseconds(100), [this] { return over_; }));
          })
    {
    }
    ~Deadline()
    {
        {
            const std::lock_guard lock(mutex_);
            over_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool over_ = false;
    std::thread thread_;
};

// Our own connection to the scheduler, so that one that accepts the
// connection and then never answers, or answers a byte at a time, is given
// up on; libcups's default connection would wait for minutes. The whole
// exchange on it, connecting included, ends within the scheduler's time.
class Exchange {
public:
    static Result<std::unique_ptr<Exchange>> Open(const CupsCalls &cups)
    {
        const int seconds = SchedulerTimeoutSeconds();
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
        Connection http(cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(),
                                          1, std::min(seconds, 5) * 1000, nullptr),
                        cups.httpClose);
        if (!http)
            return Failure{kNotRunning, QString::fromUtf8(cups.cupsServer())};
        return std::unique_ptr<Exchange>(new Exchange(cups, std::move(http), deadline));
    }

    http_t *Http() const { return http_.get(); }
    bool TimedOut() const { return timedOut_; }

private:
    Exchange(const CupsCalls &cups, Connection http, Clock::time_point deadline)
        : http_(std::move(http)), deadline_(deadline), watch_(cups, http_.get(), deadline, timedOut_)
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
    Deadline watch_;
};

// The cause for a request the scheduler did not carry out.
Failure RequestFailure(const CupsCalls &cups, bool timedOut, const QString &otherwise)
{
    if (timedOut)
        return Failure{kSilent, QString::fromUtf8(cups.cupsServer())};
    switch (cups.cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_FOUND: return Failure{kNoQueue, CupsWords(cups)};
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return Failure{kNotAccepting, CupsWords(cups)};
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL: return Failure{kNotRunning, CupsWords(cups)};
    default: return Failure{otherwise, CupsWords(cups)};
    }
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

Result<> Submit(const QString &queue, const QString &file, const QString &title, const JobOptionList &options)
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
    const int job
        = cups.cupsPrintFile2(exchange.Value()->Http(), name.constData(), file.toLocal8Bit().constData(),
                              title.toUtf8().constData(), static_cast<int>(cupsOptions.size()), cupsOptions.data());
    // A job the scheduler took just as the time ran out is taken all the same.
    if (job > 0)
        return {};
    return RequestFailure(cups, exchange.Value()->TimedOut(), QStringLiteral("очередь печати отказала"));
}

} // namespace Spooler
