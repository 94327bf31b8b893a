// Benchmark 3: counting the rows of a town through a filter in physical order (no index helps), against
// SQLite with its VILLE index made unusable, and shapelib reading every record.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "bench_env.h"
#include "engine_tables.h"
#include "guard.h"
#include "shapelib_peer.h"
#include "sqlite_peer.h"

namespace bench {
namespace {

// What every engine must count, from the generator itself.
uint64_t expectedParis() {
    static const uint64_t count = [] {
        uint64_t n = 0;
        int ville = columnIndex(adressesColumns(), "VILLE");
        for (uint32_t i = 1; i <= addressRows(); ++i) n += correspondent(i)[size_t(ville)] == "PARIS";
        return n;
    }();
    return count;
}

// Every engine scans its file as after a restart: read from disk into the page cache, not as the pages
// its own writer left there. A file just written row by row sits in the cache in small pages that cost
// a mapped reader one fault per 4 KB; read back from disk, it comes in the large pages of read-ahead.
// posix_fadvise lets an ordinary user drop the clean pages of a file he owns.
void asAfterRestart(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void finish(benchmark::State& state, uint64_t counted) {
    state.counters["rows"] = double(addressRows());
    state.counters["per_row"] = benchmark::Counter(
        double(addressRows()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["visible"] = double(counted);
    if (counted != expectedParis())
        state.SkipWithError(
            ("compte faux : " + std::to_string(counted) + " au lieu de " + std::to_string(expectedParis()))
                .c_str());
}

void BM_Scan_Missiva(benchmark::State& state) {
    guarded(state, [&] {
        const AddressBook& book = engineAddressBook();
        expectedParis();
        asAfterRestart(book.dir + "/" + book.engineFile);
        dbase::Table table;
        openTable(table, book.dir, book.engineFile);
        table.setIndexName("");
        table.setFilter("VILLE = 'PARIS'");
        table.setFiltered(true);
        uint64_t counted = 0;
        for (auto _ : state) {
            counted = 0;
            for (table.first(); !table.eof(); table.next()) ++counted;
        }
        table.close();
        finish(state, counted);
    });
}

void BM_Scan_SqliteUnindexed(benchmark::State& state) {
    guarded(state, [&] {
        const AddressBook& book = sqliteAddressBook();
        expectedParis();
        asAfterRestart(book.sqlitePath);
        SqliteDb db = openSqlite(book.sqlitePath);
        // NOT INDEXED keeps the planner away from the VILLE index, which "+VILLE" does not: SQLite would
        // still scan that index, which holds the town alone, instead of the rows.
        auto stmt = prepare(db.get(), "SELECT count(*) FROM adresses NOT INDEXED WHERE VILLE = 'PARIS'");
        uint64_t counted = 0;
        for (auto _ : state) {
            check(db.get(), sqlite3_step(stmt.get()), SQLITE_ROW);
            counted = uint64_t(sqlite3_column_int64(stmt.get(), 0));
            sqlite3_reset(stmt.get());
        }
        finish(state, counted);
    });
}

// shapelib's string reads come back with their trailing blanks removed or not depending on the build.
bool isParis(const char* text) {
    if (!text || std::strncmp(text, "PARIS", 5) != 0) return false;
    for (const char* p = text + 5; *p; ++p)
        if (*p != ' ') return false;
    return true;
}

void BM_Scan_ShapelibVille(benchmark::State& state) {
    guarded(state, [&] {
        const AddressBook& book = shapelibAddressBook();
        expectedParis();
        asAfterRestart(book.shapelibPath);
        ShapelibDbf h(DBFOpen(book.shapelibPath.c_str(), "rb"));
        if (!h) {
            state.SkipWithError("shapelib : ouverture impossible");
            return;
        }
        int ville = DBFGetFieldIndex(h.get(), "VILLE");
        int records = DBFGetRecordCount(h.get());
        uint64_t counted = 0;
        for (auto _ : state) {
            counted = 0;
            for (int r = 0; r < records; ++r) counted += isParis(DBFReadStringAttribute(h.get(), r, ville));
        }
        finish(state, counted);
    });
}

void BM_Scan_ShapelibWholeRow(benchmark::State& state) {
    guarded(state, [&] {
        const AddressBook& book = shapelibAddressBook();
        expectedParis();
        ShapelibDbf h(DBFOpen(book.shapelibPath.c_str(), "rb"));
        if (!h) {
            state.SkipWithError("shapelib : ouverture impossible");
            return;
        }
        int ville = DBFGetFieldIndex(h.get(), "VILLE");
        int records = DBFGetRecordCount(h.get()), fields = DBFGetFieldCount(h.get());
        uint64_t counted = 0;
        for (auto _ : state) {
            counted = 0;
            for (int r = 0; r < records; ++r) {
                for (int f = 0; f < fields; ++f) {
                    const char* text = DBFReadStringAttribute(h.get(), r, f);
                    if (f == ville) counted += isParis(text);
                    benchmark::DoNotOptimize(text);
                }
            }
        }
        finish(state, counted);
    });
}

}  // namespace

BENCHMARK(BM_Scan_Missiva)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_SqliteUnindexed)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_ShapelibVille)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_ShapelibWholeRow)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace bench
