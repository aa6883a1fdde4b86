/*
 * Implements the partial file and the whole-file helpers on the Win32 API. Paths pass through
 * wide() on their way in and system messages through describe() on their way out, so callers see
 * UTF-8 only. PartFile keeps its handle in the int member shared with the other systems, and
 * handleOf() turns it back for each call. Reads and writes carry their own offset, while
 * truncate() works through the handle's file position. open() must have succeeded before any of
 * them.
 */
#include "download/partfile.h"

#include <windows.h>

#include <string>

namespace dl {

namespace {

// Names arrive as UTF-8; the wide API takes any name the file system can hold.
std::wstring wide(const std::string &text)
{
    // MultiByteToWideChar rejects a length of 0, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call only measures and the second converts. As the length is given explicitly, no
    // terminating null is counted or written.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The system's words for an error, in UTF-8 like every text of the component (the ANSI
// message would be GBK on a Chinese Windows and show as garbage in the downloads list).
std::string describe(DWORD error)
{
    wchar_t *message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast and the LocalFree below. IGNORE_INSERTS leaves placeholders
    // such as %1 as they are, since no values for them are passed.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
    std::string text;
    if (n && message) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(n), text.data(), bytes, nullptr, nullptr);
    } else {
        text = "error " + std::to_string(error);
    }
    if (message)
        LocalFree(message);
    // System messages end with a line break, which would split the reason they are put into.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

HANDLE handleOf(int fd)
{
    // Going through intptr_t extends the sign, so the handle gets back the value that open()
    // narrowed.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

} // namespace

PartFile::~PartFile()
{
    close();
}

FileError PartFile::open(const std::string &path)
{
    close();
    m_path = path;
    // OPEN_ALWAYS creates a missing file and keeps the content of an existing one. Sharing is for
    // reading only: while this handle is open nobody else can write, rename or delete the file, so
    // close() has to come before replaceFile() or removeFile(), as in writeWholeFile().
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failure("cannot open", static_cast<int>(GetLastError()));
    // Kernel handles fit in 32 bits, so the int member can carry one.
    m_fd = static_cast<int>(reinterpret_cast<intptr_t>(h));
    return {};
}

void PartFile::close()
{
    if (m_fd >= 0)
        CloseHandle(handleOf(m_fd));
    m_fd = -1;
}

FileError PartFile::failure(const char *action, int error) const
{
    // Win32 codes travel through the int parameter and come back unchanged by this cast.
    const DWORD code = static_cast<DWORD>(error);
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
        return {"disk full: " + m_path + ": " + describe(code), true};
    return {std::string(action) + " " + m_path + ": " + describe(code), false};
}

FileError PartFile::writeAt(int64_t offset, const char *data, size_t length)
{
    while (length > 0) {
        // The handle is synchronous, so this structure only supplies the position, split into two
        // 32-bit halves. Offset 5 GiB is 0x140000000, giving Offset 0x40000000 and OffsetHigh 1.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
        // WriteFile counts in 32 bits while length may have 64, so a call takes at most 1 GiB: 2.5
        // GiB goes out as 1, 1 and 0.5. The loop also continues after a short write.
        const DWORD chunk = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(handleOf(m_fd), data, chunk, &written, &at))
            return failure("cannot write", static_cast<int>(GetLastError()));
        // Success without a byte written would repeat forever, so it ends as a full disk.
        if (written == 0)
            return failure("cannot write", ERROR_DISK_FULL);
        data += written;
        length -= written;
        offset += written;
    }
    return {};
}

FileError PartFile::readAt(int64_t offset, char *data, size_t length) const
{
    while (length > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
        const DWORD chunk = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD read = 0;
        if (!ReadFile(handleOf(m_fd), data, chunk, &read, &at)) {
            const DWORD error = GetLastError();
            // With a position given, reading at the end of the file fails with this code instead
            // of succeeding with 0 bytes. It falls through with read still 0, so both cases give
            // the same message.
            if (error != ERROR_HANDLE_EOF)
                return failure("cannot read", static_cast<int>(error));
        }
        if (read == 0)
            return {"cannot read " + m_path + ": it ends before offset " + std::to_string(offset + 1), false};
        data += read;
        length -= read;
        offset += read;
    }
    return {};
}

FileError PartFile::truncate(int64_t size)
{
    LARGE_INTEGER to;
    to.QuadPart = size;
    // SetEndOfFile cuts or extends at the handle's current position, which is why the seek comes
    // first. Reads and writes on the handle move that position too, so none may run between the
    // two calls.
    if (!SetFilePointerEx(handleOf(m_fd), to, nullptr, FILE_BEGIN) || !SetEndOfFile(handleOf(m_fd)))
        return failure("cannot resize", static_cast<int>(GetLastError()));
    return {};
}

int64_t PartFile::size() const
{
    LARGE_INTEGER n;
    if (m_fd < 0 || !GetFileSizeEx(handleOf(m_fd), &n))
        return -1;
    return n.QuadPart;
}

int64_t fileSize(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The size is asked for by name, without opening the file. A directory counts as no file.
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4294967296.
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void removeFile(const std::string &path)
{
    // The result is dropped, so a file that does not exist is no error.
    DeleteFileW(wide(path).c_str());
}

FileError replaceFile(const std::string &from, const std::string &to)
{
    // Copying is not allowed by these flags, so a move to another volume fails. WRITE_THROUGH
    // makes the call return only once the move has reached the disk.
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {"cannot rename " + from + " to " + to + ": " + describe(GetLastError()), false};
    return {};
}

bool readWholeFile(const std::string &path, std::string &content)
{
    content.clear();
    // Sharing for writing is needed to read a file that a PartFile still holds open for writing;
    // without it the open would fail.
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD n = 0;
    bool ok = true;
    // The end of the file is a successful read of 0 bytes and leaves ok true, while a failed read
    // leaves it false. In that case content keeps what had arrived before.
    while ((ok = ReadFile(h, buffer, sizeof buffer, &n, nullptr) != 0) && n > 0)
        content.append(buffer, n);
    CloseHandle(h);
    return ok;
}

} // namespace dl
