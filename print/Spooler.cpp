#include "Spooler.h"

#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>

#include <cups/cups.h>
#include <dlfcn.h>

namespace {

// CUPS and what it brings along (TLS, Kerberos, Avahi) cost every start
// time and memory, yet only printing needs it: it is loaded on first use.
struct Cups {
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsPrintFile2) printFile2 = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;

    explicit operator bool() const { return getNamedDest && freeDests && printFile2 && lastErrorString; }
};

template<typename Function> void Find(void *library, const char *name, Function &function)
{
    function = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

const Cups &LoadedCups()
{
    static const Cups cups = [] {
        Cups found;
        void *library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        Find(library, "cupsGetNamedDest", found.getNamedDest);
        Find(library, "cupsFreeDests", found.freeDests);
        Find(library, "cupsPrintFile2", found.printFile2);
        Find(library, "cupsLastErrorString", found.lastErrorString);
        return found;
    }();
    return cups;
}

} // namespace

namespace Spooler {

bool QueueExists(const QString &queue)
{
    const Cups &cups = LoadedCups();
    if (!cups)
        return false;
    const QByteArray name = queue.toLocal8Bit();
    cups_dest_t *dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return false;
    cups.freeDests(1, dest);
    return true;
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
    const Cups &cups = LoadedCups();
    if (!cups)
        return Failure{QStringLiteral("не удалось загрузить библиотеку CUPS"), QString::fromLocal8Bit(dlerror())};
    std::vector<cups_option_t> cupsOptions;
    cupsOptions.reserve(options.size());
    for (const auto &[name, value] : options)
        cupsOptions.push_back({const_cast<char *>(name.constData()), const_cast<char *>(value.constData())});
    // A printer name may carry an instance ("queue/instance"); CUPS wants the queue.
    const QByteArray name = queue.section(u'/', 0, 0).toLocal8Bit();
    const int job
        = cups.printFile2(CUPS_HTTP_DEFAULT, name.constData(), file.toLocal8Bit().constData(),
                          title.toUtf8().constData(), static_cast<int>(cupsOptions.size()), cupsOptions.data());
    if (job > 0)
        return {};
    return Failure{QStringLiteral("очередь печати отказала"), QString::fromUtf8(cups.lastErrorString())};
}

} // namespace Spooler
