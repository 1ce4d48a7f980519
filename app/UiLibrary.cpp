#include "UiLibrary.h"

#include "CommandLine.h"

#include <dlfcn.h>

void *UiEntry(const char *name)
{
    // Found through the program's run path: the build folder, or the
    // program's private library folder once installed. Bound lazily, as the
    // libraries a program links are: binding all of Widgets at once would
    // hold up the window.
    void *library = dlopen("libblankir-ui.so", RTLD_LAZY | RTLD_LOCAL);
    void *entry = library ? dlsym(library, name) : nullptr;
    if (!entry)
        FailCommand(
            QStringLiteral("не удалось загрузить библиотеку окна и печати: %1").arg(QString::fromLocal8Bit(dlerror())));
    return entry;
}
