#pragma once

// Folders shared by several clerks through a group, and a colleague outside it.
#include <QFile>
#include <QString>

#include <algorithm>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The user and group "nobody" runs as on Debian: a colleague who is in none
// of the test's groups.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// A group to share test folders with, other than the one new files get
// anyway where there is one, so that giving a file to it is seen: for root
// "users" (root may give any group), else one of this user's own groups.
struct SharedGroup {
    gid_t gid;
    QString name;
};
inline std::optional<SharedGroup> GroupToShareWith()
{
    if (::geteuid() == 0) {
        if (const group *users = ::getgrnam("users"))
            return SharedGroup{users->gr_gid, QFile::decodeName(users->gr_name)};
        return std::nullopt;
    }
    std::vector<gid_t> groups(size_t(::getgroups(0, nullptr)));
    groups.resize(size_t(std::max(0, ::getgroups(int(groups.size()), groups.data()))));
    gid_t chosen = ::getegid();
    for (const gid_t gid : groups)
        if (gid != ::getegid())
            chosen = gid;
    const group *found = ::getgrgid(chosen);
    return SharedGroup{chosen, found ? QFile::decodeName(found->gr_name) : QString::number(chosen)};
}

// Mode bits and group of what is at `path`; -1 for both when nothing is.
struct Access {
    int mode = -1;
    int gid = -1;
};
inline Access AccessOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {int(st.st_mode & 07777), int(st.st_gid)};
}

// Gives `path` to `uid` (-1 keeps the owner) and `gid`, then sets its mode
// (after the owner: a change of owner clears the setgid bit).
inline bool SetAccess(const QString &path, int uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid_t(uid), gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

// Makes the calling process nobody, in no other group, when it is root; a
// process of an ordinary user stays as it is. False when that failed.
inline bool BecomeNobodyIfRoot()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0;
}
