#pragma once

namespace launcher {

class App;

// Measurement hooks for the benchmarks under bench/. Each is off unless its
// environment variable is set; with none set nothing is installed.
//
//   LAUNCHER_BENCH_PRESS=a,b,...   presses the main window's buttons of these names
//                                  in turn, 0.5 s after its first paint (the
//                                  catalogue's downloads); prints "bench-pressed <name>".
//   LAUNCHER_BENCH_LATENCY=FILE    re-arms a 5 ms timer on the GUI thread and writes
//                                  "<monotonic seconds> <lateness ms>" per expiry
//                                  to FILE, flushed about once a second.
//   LAUNCHER_BENCH_SMAPS=FILE      copies /proc/self/smaps to FILE right after the main
//                                  window's first paint; prints "smaps-written".
//   LAUNCHER_BENCH_MEMORY_ROUNDS=N after the first paint, N rounds of: show all 13
//                                  pages, open and close every tool window of the
//                                  catalogue; prints "memory <when> rss_kib=.. hwm_kib=.. anon_kib=.."
//                                  at the first paint, at the start (1.5 s later), after
//                                  each window of the first round and after each round,
//                                  then ends the program. LAUNCHER_BENCH_MEMORY_SETTLE_MS (default
//                                  800) is how long each tool window stays open.
void installBenchHooks(App &app);

} // namespace launcher
