#pragma once

// Files as the download needs them: a partial file written at any offset by several connections,
// and a few whole-file operations. The per-OS half lives in partfile_<os>.cpp.

#include <cstddef>
#include <cstdint>
#include <string>

namespace dl {

// What went wrong with a file; empty when nothing did. A full disk (or a spent quota) is told
// apart from every other failure, as the user can do something about it.
struct FileError
{
    std::string text; // the file's name and the system's reason
    bool diskFull = false;

    bool empty() const { return text.empty(); }
};

class PartFile
{
public:
    PartFile() = default;
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // Opens the file for reading and writing, creating it but keeping what it holds. Returns an
    // empty error on success.
    FileError open(const std::string &path);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // All of `data` at `offset`. A full disk gives a reason starting with "disk full".
    FileError writeAt(int64_t offset, const char *data, size_t length);
    // Exactly `length` bytes from `offset`; a file that ends before gives an error.
    FileError readAt(int64_t offset, char *data, size_t length) const;
    FileError truncate(int64_t size);
    int64_t size() const; // -1 when unknown

private:
    FileError failure(const char *action, int error) const;

    int m_fd = -1;
    std::string m_path;
};

// -1 when the file does not exist or cannot be inspected.
int64_t fileSize(const std::string &path);
void removeFile(const std::string &path);
// Renames, replacing a file of the target name. Empty on success.
FileError replaceFile(const std::string &from, const std::string &to);
bool readWholeFile(const std::string &path, std::string &content);
// Writes a small file so that a reader sees either the old or the new content.
FileError writeWholeFile(const std::string &path, const std::string &content);

} // namespace dl
