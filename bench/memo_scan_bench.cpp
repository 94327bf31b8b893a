// Benchmark 5: the letters table (MISSIVA_BENCH_LETTERS rows, 2 KB of letter text each) read in
// REFERENCE order and in physical order, every COURRIER memo read whole, with the growth of the
// resident memory over the scan: it must stay bounded whatever the table's size.
// The table is built once in the cache, by a child process, so that the building leaves nothing in
// this process's memory.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "bench_env.h"
#include "engine_tables.h"
#include "guard.h"

namespace bench {
namespace {

std::string courrierDir;

// Resident memory in kB: all of it, its anonymous part (heap) and its file part (mapped pages).
struct Resident {
    uint64_t total = 0, anon = 0, file = 0;
    static Resident now() {
        return {procStatusKb("VmRSS"), procStatusKb("RssAnon"), procStatusKb("RssFile")};
    }
};

double megabytes(uint64_t kb) {
    return double(kb) / 1024;
}
double growth(uint64_t after, uint64_t before) {
    return (double(after) - double(before)) / 1024;
}

void memoScan(benchmark::State& state, const char* tag) {
    guarded(state, [&] {
        uint64_t rows = 0, bytes = 0, peak = 0;
        Resident before, after;
        for (auto _ : state) {
            // Measured from before the opening: the table's own caches count.
            before = Resident::now();
            resetPeakRss();
            dbase::Table table;
            openTable(table, courrierDir, "Courrier.dbf");
            table.setIndexName(tag);
            int courrier = table.fieldIndex("COURRIER");
            rows = bytes = 0;
            for (table.first(); !table.eof(); table.next()) {
                std::string text = table.value(courrier);
                bytes += text.size();
                ++rows;
            }
            after = Resident::now();
            peak = procStatusKb("VmHWM");
            table.close();
        }
        if (rows != letterRows()) state.SkipWithError(("lignes lues : " + std::to_string(rows)).c_str());
        state.counters["rows"] = double(rows);
        state.counters["per_row"] = benchmark::Counter(
            double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        state.counters["memo_MB"] = double(bytes) / 1e6;
        state.counters["rss_before_MB"] = megabytes(before.total);
        state.counters["rss_after_MB"] = megabytes(after.total);
        state.counters["peak_MB"] = megabytes(peak);
        state.counters["rss_growth_MB"] = growth(after.total, before.total);
        state.counters["peak_growth_MB"] = growth(peak, before.total);
        state.counters["anon_growth_MB"] = growth(after.anon, before.anon);
        state.counters["file_growth_MB"] = growth(after.file, before.file);
    });
}

void BM_MemoScan_Missiva_Reference(benchmark::State& state) {
    memoScan(state, "REFERENCE");
}
void BM_MemoScan_Missiva_Physical(benchmark::State& state) {
    memoScan(state, "");
}

// Builds the table in a child process; returns whether it is there.
bool buildInChild() {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int rc = 0;
        try {
            cachedCourrier(letterRows(), addressRows());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Construction de Courrier.dbf impossible : %s\n", e.what());
            rc = 1;
        }
        std::fflush(nullptr);
        _exit(rc);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace
}  // namespace bench

BENCHMARK(bench::BM_MemoScan_Missiva_Reference)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bench::BM_MemoScan_Missiva_Physical)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!bench::buildInChild()) return 1;
    bench::courrierDir = bench::cachedCourrier(bench::letterRows(), bench::addressRows());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
