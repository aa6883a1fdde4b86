#include "app/commandline.h"

#include <windows.h>

#include <string>

namespace launcher {

// The program is built for the Windows GUI subsystem: started from a console it gets
// no console of its own, so its standard handles are valid only when the caller
// redirected them (launcher --help > help.txt). Otherwise the text goes into a box.
void showCommandLineText(const QString &text, bool error)
{
    const HANDLE handle = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        const QByteArray bytes = text.toUtf8();
        DWORD written = 0;
        if (WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr))
            return;
    }
    const std::wstring wide = text.toStdWString();
    MessageBoxW(nullptr, wide.c_str(), L"launcher", MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace launcher
