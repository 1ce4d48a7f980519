#include "UiLibrary.h"

#include "CommandLine.h"

#include <dlfcn.h>

void *UiEntry(const char *name)
{
    // Found through the program's run path: the build folder, or the
    // program's private library folder once installed.
    void *library = dlopen("libblankir-ui.so", RTLD_NOW | RTLD_LOCAL);
    void *entry = library ? dlsym(library, name) : nullptr;
    if (!entry)
        FailCommand(
            QStringLiteral("не удалось загрузить библиотеку окна и печати: %1").arg(QString::fromLocal8Bit(dlerror())));
    return entry;
}
