// What the benchmarks share about their surroundings: the row counts (from the environment, so that a
// quick run can use fewer), the cache directory of built tables, the memory figures of the process, and
// a way to run a helper program without a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// MISSIVA_BENCH_ROWS (100 000), MISSIVA_BENCH_PYTHON_ROWS (5 000), MISSIVA_BENCH_LETTERS (1 000 000).
uint32_t addressRows();
uint32_t pythonRows();
uint32_t letterRows();
// Reads a positive count from the environment variable `name`; `fallback` when unset. A value that
// is not a positive number stops the program with a message.
uint32_t countFromEnv(const char* name, uint32_t fallback);

// MISSIVA_BENCH_CACHE, else the directory chosen at build time (build-bench/bench-cache). Created.
std::string cacheDir();
// A directory under the cache emptied for one benchmark's files.
std::string freshDir(const std::string& name);

// The directory of bench/ sources (for the helper scripts).
std::string sourceDir();

// A line "Name:   1234 kB" of /proc/self/status, in kB (0 when absent).
uint64_t procStatusKb(const char* name);
// Resets the process's peak resident size (VmHWM), so that the peak of one phase can be read.
bool resetPeakRss();

// Runs `argv[0]` with `argv` (no shell: arguments are passed as they are), returns its exit status
// and puts its standard output in `output`.
int runProgram(const std::vector<std::string>& argv, std::string* output);

}  // namespace bench
