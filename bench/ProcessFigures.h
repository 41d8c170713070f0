// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks read of their own process: CPU time and resident memory.

#include <ctime>
#include <fstream>
#include <unistd.h>

namespace bench {

// CPU time this process has used (every thread, user and system), in milliseconds.
inline double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// This process's resident memory, in KiB.
inline long ResidentKiB() {
    long pages = 0;
    long resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace bench
