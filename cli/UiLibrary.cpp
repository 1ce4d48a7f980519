#include "cli/UiLibrary.h"

#include "cli/Console.h"

#include <QByteArray>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The library by its full path, from the program's own folder: the private
// library folder once installed, or the program's folder in the build. A
// bare name would be looked up through the run path of whoever calls dlopen,
// which is not the program when a tool (a sanitizer, a debugger's preload)
// stands in for dlopen.
void *OpenUiLibrary()
{
    QByteArray program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    if (length > 0) {
        program.truncate(length);
        const QByteArray folder = program.left(program.lastIndexOf('/') + 1);
        for (const QByteArray &candidate :
             {folder + BLANKIR_BIN_TO_PRIVATE "/libblankir-ui.so", folder + "libblankir-ui.so"}) {
            if (::access(candidate.constData(), R_OK) == 0)
                return dlopen(candidate.constData(), RTLD_LAZY | RTLD_LOCAL);
        }
    }
    return dlopen("libblankir-ui.so", RTLD_LAZY | RTLD_LOCAL);
}

} // namespace

void *UiEntry(const char *name)
{
    // Bound lazily, as the libraries a program links are: binding all of
    // Widgets at once would hold up the window.
    void *library = OpenUiLibrary();
    void *entry = library ? dlsym(library, name) : nullptr;
    if (!entry)
        FailCommand(
            QStringLiteral("не удалось загрузить библиотеку окна и печати: %1").arg(QString::fromLocal8Bit(dlerror())));
    return entry;
}
