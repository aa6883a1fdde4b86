#pragma once

// A folder this process cannot write, for tests of what the program does then.
//
// The folder's mode is 0555. Root may write there all the same, so a test running as
// root also takes an unprivileged user's identity (effective user "nobody") for as
// long as an AsUnprivileged object lives; the kernel then refuses the write exactly
// as it refuses it to a user. Whatever is written meanwhile must be writable by that
// user, which is why writableByAnyone() opens a folder to everyone.

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

inline constexpr uid_t kUnprivilegedUser = 65534; // nobody

// Makes the folder and its parents reachable, and the folder itself writable, by anyone.
inline bool writableByAnyone(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
}

inline bool readOnlyFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
}

class AsUnprivileged
{
public:
    AsUnprivileged()
    {
        if (::geteuid() == 0)
            m_switched = ::seteuid(kUnprivilegedUser) == 0;
        else
            m_switched = true; // already a user whom 0555 stops
    }
    ~AsUnprivileged()
    {
        if (m_wasRoot)
            (void)::seteuid(0);
    }
    AsUnprivileged(const AsUnprivileged &) = delete;
    AsUnprivileged &operator=(const AsUnprivileged &) = delete;

    // False when root could not become the unprivileged user: the test must fail then.
    bool ok() const { return m_switched; }

private:
    bool m_wasRoot = ::geteuid() == 0;
    bool m_switched = false;
};
