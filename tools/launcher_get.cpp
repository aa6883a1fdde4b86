// launcher-get URL -o FILE [-c CONNECTIONS] [--limit BYTES_PER_S] [--proxy HOST:PORT]
//              [--receive-timeout MS] [--retries N] [--stall-time S]
//              [--speed-limit BYTES_PER_S --speed-time S]
//
// Fetches one file with the launcher's download component. Exits 0 only when the file is complete
// under its name; otherwise prints the reason on stderr and exits non-zero. Interrupted with Ctrl-C
// it keeps the partial file, so the same command resumes it.

#include "download/download.h"
#include "launcher/version.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void onSignal(int)
{
    g_interrupted = 1;
}

// A line to standard error. The component's texts are UTF-8; a Windows console shows its own
// code page, so there the line goes to the console as wide characters.
void sayError(const std::string &line)
{
#if defined(_WIN32)
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
        const std::string text = line + "\n";
        const int length =
            MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
        std::fflush(stderr);
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The usage goes to standard output when asked for (--help), to standard error after a
// mistake in the arguments; either way the exit status for a mistake is returned.
int usage(const char *message, std::FILE *stream = stderr)
{
    if (message)
        sayError(std::string("launcher-get: ") + message);
    std::fprintf(
        stream, "usage: launcher-get URL -o FILE [-c CONNECTIONS] [--limit BYTES_PER_S] [--proxy HOST:PORT]\n"
                "                    [--receive-timeout MS] [--retries N] [--stall-time SECONDS]\n"
                "                    [--speed-limit BYTES_PER_S] [--speed-time SECONDS]\n"
                "  --retries: interrupted answers in a row without new data allowed before giving up\n"
                "  --stall-time: give up when no new data has come for that long (0: never)\n"
                "  --speed-limit, --speed-time: give up when slower than this for that long (0: never)\n");
    return 2;
}

std::string programVersion()
{
    // The version is plain ASCII digits and dots.
    std::string version;
    for (const char16_t *c = launcher::ProgramVersion; *c; ++c)
        version += static_cast<char>(*c);
    return version;
}

bool parseNumber(const std::string &text, long long min, long long max, long long &value)
{
    char *end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0' && value >= min && value <= max;
}

// The command line in UTF-8, the encoding of every name the download component takes.
std::vector<std::string> commandLine(int argc, char **argv)
{
#if defined(_WIN32)
    // main's argv is in the ANSI code page: GBK on a Chinese Windows, and on others unable to
    // hold a Chinese file name at all. The wide command line holds what was typed.
    int count = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> arguments;
        for (int i = 0; i < count; ++i) {
            const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string text(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
            if (bytes > 0)
                WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
            text.pop_back(); // the terminating zero
            arguments.push_back(std::move(text));
        }
        LocalFree(wide);
        return arguments;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

std::string humanBytes(double bytes)
{
    const char *units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024.0 && unit < 4) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

} // namespace

int main(int argc, char **rawArgv)
{
    dl::TaskParam param;
    // No caller asks for a receive size here: read in the component's fastest blocks.
    param.blockSize = 0;
    dl::TaskLimits limits;
    const std::vector<std::string> args = commandLine(argc, rawArgv);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        long long number = 0;
        if (arg == "-h" || arg == "--help") {
            usage(nullptr, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("launcher-get %s\n", programVersion().c_str());
            return 0;
        } else if (arg == "-o") {
            if (!hasValue)
                return usage("-o needs a file name");
            param.localFile = args[++i];
        } else if (arg == "-c") {
            if (!hasValue || !parseNumber(args[++i], 1, 16, number))
                return usage("-c needs a number of connections from 1 to 16");
            param.connections = static_cast<int32_t>(number);
        } else if (arg == "--limit") {
            if (!hasValue || !parseNumber(args[++i], 0, INT32_MAX, number))
                return usage("--limit needs bytes per second (0 for none)");
            param.speedLimit = static_cast<int32_t>(number);
        } else if (arg == "--proxy") {
            if (!hasValue)
                return usage("--proxy needs HOST[:PORT]");
            param.proxy = args[++i];
        } else if (arg == "--receive-timeout") {
            if (!hasValue || !parseNumber(args[++i], 0, INT32_MAX, number))
                return usage("--receive-timeout needs milliseconds (0 for none)");
            param.receiveTimeoutMs = static_cast<int32_t>(number);
        } else if (arg == "--retries") {
            if (!hasValue || !parseNumber(args[++i], 0, 100000, number))
                return usage("--retries needs a number from 0 to 100000");
            limits.retryBudget = static_cast<int32_t>(number);
        } else if (arg == "--stall-time") {
            if (!hasValue || !parseNumber(args[++i], 0, INT32_MAX / 1000, number))
                return usage("--stall-time needs seconds (0 for none)");
            limits.stallTimeMs = static_cast<int32_t>(number * 1000);
        } else if (arg == "--speed-limit") {
            if (!hasValue || !parseNumber(args[++i], 0, INT32_MAX, number))
                return usage("--speed-limit needs bytes per second (0 for none)");
            limits.lowSpeedBytes = static_cast<int32_t>(number);
        } else if (arg == "--speed-time") {
            if (!hasValue || !parseNumber(args[++i], 0, INT32_MAX / 1000, number))
                return usage("--speed-time needs seconds (0 for none)");
            limits.lowSpeedTimeMs = static_cast<int32_t>(number * 1000);
        } else if (!arg.empty() && arg[0] == '-') {
            return usage(("unknown option " + arg).c_str());
        } else if (param.source.empty()) {
            param.source = arg;
        } else {
            return usage("only one URL at a time");
        }
    }
    if (param.source.empty())
        return usage("no URL given");
    if (param.localFile.empty())
        return usage("no output file given (-o FILE)");

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    dl::Download download;
    download.setLimits(limits);
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    // What the download decided on its own (a file fetched again from its start) is worth a line.
    download.setLog([showProgress](const std::string &line) {
        sayError((showProgress ? "\nlauncher-get: " : "launcher-get: ") + line);
    });
    if (!download.add(param)) {
        std::fprintf(stderr, "launcher-get: the download could not be started\n");
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    int64_t lastBytes = download.bytesDone64();
    auto lastTime = started;
    double speed = 0;
    while (!download.waitForEnd(showProgress ? 250 : 100)) {
        if (g_interrupted) {
            download.destroy();
            download.waitForEnd(-1);
            break;
        }
        if (!showProgress)
            continue;
        const auto now = std::chrono::steady_clock::now();
        const int64_t done = download.bytesDone64();
        const double seconds = std::chrono::duration<double>(now - lastTime).count();
        if (seconds >= 0.5) {
            const double current = static_cast<double>(done - lastBytes) / seconds;
            speed = speed == 0 ? current : 0.7 * speed + 0.3 * current;
            lastBytes = done;
            lastTime = now;
        }
        const int64_t total = download.totalSize();
        if (total > 0)
            std::fprintf(stderr, "\r%s / %s  %3d%%  %s/s    ", humanBytes(static_cast<double>(done)).c_str(),
                         humanBytes(static_cast<double>(total)).c_str(),
                         static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total)),
                         humanBytes(speed).c_str());
        else
            std::fprintf(stderr, "\r%s  %s/s    ", humanBytes(static_cast<double>(done)).c_str(),
                         humanBytes(speed).c_str());
    }
    if (showProgress)
        std::fprintf(stderr, "\n");

    switch (download.outcome()) {
    case dl::Download::Outcome::Complete:
        return 0;
    case dl::Download::Outcome::Stopped:
        std::fprintf(stderr, "launcher-get: stopped; run the same command again to resume\n");
        return 130;
    default:
        sayError("launcher-get: " + download.failureReason());
        return 1;
    }
}
