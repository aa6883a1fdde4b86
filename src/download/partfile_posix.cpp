/*
 * Implements the partial file and the whole-file helpers on POSIX calls. PartFile holds one
 * descriptor and passes an explicit offset with each read and write, so connections can work on
 * different ranges without sharing a file position. open() and close() change the descriptor and
 * must not overlap other calls on the object. Errors come back as FileError, and failure() tells a
 * full disk from the rest.
 */
#include "download/partfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dl {

PartFile::~PartFile()
{
    close();
}

FileError PartFile::open(const std::string &path)
{
    close();
    // Set before the attempt, because failure() names the file from it.
    m_path = path;
    int fd;
    do {
        // There is no O_TRUNC, since a resumed task needs the bytes already there. O_CLOEXEC keeps
        // child processes from inheriting the descriptor.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failure("cannot open", errno);
    m_fd = fd;
    return {};
}

void PartFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Marks the object closed, so a second close() or the destructor does not close a number the
    // system may have handed out again.
    m_fd = -1;
}

FileError PartFile::failure(const char *action, int error) const
{
    if (error == ENOSPC || error == EDQUOT)
        return {"disk full: " + m_path + ": " + std::strerror(error), true};
    return {std::string(action) + " " + m_path + ": " + std::strerror(error), false};
}

FileError PartFile::writeAt(int64_t offset, const char *data, size_t length)
{
    // pwrite may take less than it is given. If 8192 of 20480 bytes go out, the next round writes
    // the other 12288 at offset + 8192. A length of 0 succeeds at once.
    while (length > 0) {
        const ssize_t n = ::pwrite(m_fd, data, length, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure("cannot write", errno);
        }
        // Treated as a full disk, as trying again after no progress could loop forever.
        if (n == 0)
            return failure("cannot write", ENOSPC);
        data += n;
        length -= static_cast<size_t>(n);
        offset += n;
    }
    return {};
}

FileError PartFile::readAt(int64_t offset, char *data, size_t length) const
{
    while (length > 0) {
        const ssize_t n = ::pread(m_fd, data, length, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure("cannot read", errno);
        }
        // Reading 20 bytes at offset 90 of a 100-byte file gets 10, then 0 at offset 100, and the
        // message says it ends before offset 101.
        if (n == 0)
            return {"cannot read " + m_path + ": it ends before offset " + std::to_string(offset + 1), false};
        data += n;
        length -= static_cast<size_t>(n);
        offset += n;
    }
    return {};
}

FileError PartFile::truncate(int64_t size)
{
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
        return failure("cannot resize", errno);
    return {};
}

int64_t PartFile::size() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

int64_t fileSize(const std::string &path)
{
    struct stat st;
    // A directory or a device also gives -1, so only regular files have a size here.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

void removeFile(const std::string &path)
{
    ::unlink(path.c_str());
}

FileError replaceFile(const std::string &from, const std::string &to)
{
    // rename swaps the name in one step, so a reader finds the old file or the new one. It fails
    // across file systems, so both paths must be on the same one.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return {"cannot rename " + from + " to " + to + ": " + std::strerror(errno), false};
    return {};
}

bool readWholeFile(const std::string &path, std::string &content)
{
    content.clear();
    FILE *f = std::fopen(path.c_str(), "rbe");
    if (!f)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose. On false, content may hold the part read so far.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace dl
