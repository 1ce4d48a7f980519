#pragma once

#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

// Calls `each(name)` for every entry of the folder open as `folder` but "."
// and "..", read with the system call itself: no allocation and no lock, so
// that a signal handler may walk a folder (/proc/self/fd, a temporary one).
template<class Each> void ForEachFolderEntry(int folder, Each each)
{
    alignas(8) char entries[4096];
    for (;;) {
        const long size = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (size <= 0)
            return;
        for (long at = 0; at < size;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            unsigned short length;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char *name = entries + at + 19;
            if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))))
                each(name);
            at += length;
        }
    }
}
