// A program that ends while a download task it stopped is still running, for the test that
// the program's end waits for such a task (test_download_http's stoppedTaskEndsBeforeTheProgram).
// Usage: stoppedtaskchild <address> <local file> <marker file> <from-own-event|past-stop-wait>
//   from-own-event  the task is stopped from its own end event (it cannot be waited for there)
//   past-stop-wait  the task is stopped with no stop wait while the server holds it back
// The task's end event takes 300 ms, then writes the task's outcome to the marker file. main()
// returns as soon as the task has been handed over; it neither waits nor calls
// dl::waitForStoppedTasks() when a fifth argument "no-wait" is given.

#include "download/download.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    const std::string mode = argv[4];
    const bool explicitWait = !(argc > 5 && std::string(argv[5]) == "no-wait");
    const std::string marker = argv[3];
    dl::Download download;
    std::atomic<bool> stopped{false};
    dl::TaskParam p;
    p.source = argv[1];
    p.localFile = argv[2];
    p.stopWaitMs = 0;
    // What the event uses after main() has returned is its own copy.
    p.eventRoutine = [&download, &stopped, mode, marker](int32_t kind, int32_t, int32_t value, int32_t,
                                                         int32_t) {
        if (kind != dl::EventEnded)
            return 0;
        if (mode == "from-own-event") {
            download.destroy();
            stopped = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (FILE *f = std::fopen(marker.c_str(), "wb")) {
            std::fprintf(f, "%d", static_cast<int>(value));
            std::fclose(f);
        }
        return 0;
    };
    if (!download.add(p))
        return 3;
    if (mode == "past-stop-wait") {
        while (download.bytesDone64() < 64 * 1024)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        download.destroy();
    } else {
        while (!stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (dl::stoppedTasksRunning() != 1)
        return 4; // the task was not handed over: the case did not happen
    if (explicitWait && !dl::waitForStoppedTasks(30000))
        return 5;
    return 0;
}
