#pragma once

// The self-replace scripts: written next to the program after a verified download,
// started hidden, they swap the running program for the downloaded file and start it.
// Plain standard C++ on purpose: the Windows adapter tests build this file with mingw.

#include <string>
#include <string_view>

namespace launcher {

// The downloaded program file, in the program's directory.
inline constexpr std::string_view kUpdateTempFileName = "QPLXMD5.exe.tmp";
// The script files, in the program's directory.
inline constexpr std::string_view kUpdateBatchFileName = "5update.bat";
inline constexpr std::string_view kUpdateShellFileName = "5update.sh";
// Put in front of the program's name by every update, so it accumulates (UTF-8).
inline constexpr std::string_view kUpdatedPrefix = "已更新_";

// "已更新_" + the program's file name.
std::string updatedProgramName(const std::string &programNameUtf8);

// The Windows batch script in UTF-8: seven lines joined by CR LF, none after the last.
// The caller converts it to GBK (code page 936) before writing "5update.bat".
// A "%" in the name is doubled, since cmd expands it even inside quotes.
std::string batchScriptUtf8(const std::string &programNameUtf8);

// The same seven steps as a POSIX sh script, every name single-quoted. With a program
// folder (absolute) the script first changes into it, so it works there wherever it was
// started from, and removes itself by the path it was started under; the download is
// taken from tempPath when given (absolute), else from the folder under its own name.
std::string posixScriptUtf8(const std::string &programName, const std::string &programDir = {},
                            const std::string &tempPath = {});

} // namespace launcher
