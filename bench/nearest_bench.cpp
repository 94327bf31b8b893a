// Benchmark 2: nearest-key lookup of surname prefixes on the NOM tag, against SQLite's
// "destinatai >= ? ORDER BY destinatai LIMIT 1" through its index.
#include <benchmark/benchmark.h>

#include "bench_env.h"
#include "engine_tables.h"
#include "guard.h"
#include "sqlite_peer.h"

namespace bench {
namespace {

constexpr size_t kPrefixCount = 4096;  // a power of two: the loop wraps with a mask

const std::vector<std::string>& prefixes() {
    static const std::vector<std::string> all = surnamePrefixes(kPrefixCount, 2024);
    return all;
}

void BM_Nearest_Missiva(benchmark::State& state) {
    guarded(state, [&] {
        const AddressBook& book = engineAddressBook();
        dbase::Table table;
        openTable(table, book.dir, book.engineFile);
        table.setIndexName("NOM");
        const auto& keys = prefixes();
        size_t i = 0, found = 0;
        for (auto _ : state) {
            table.findNearest(keys[i++ & (kPrefixCount - 1)]);
            found += !table.eof();
            benchmark::DoNotOptimize(table.recNo());
        }
        if (found == 0) state.SkipWithError("aucune clé trouvée");
        table.close();
    });
}

void BM_Nearest_Sqlite(benchmark::State& state) {
    guarded(state, [&] {
        const AddressBook& book = sqliteAddressBook();
        SqliteDb db = openSqlite(book.sqlitePath);
        auto stmt =
            prepare(db.get(), "SELECT rowid FROM adresses WHERE DESTINATAI >= ? ORDER BY DESTINATAI LIMIT 1");
        const auto& keys = prefixes();
        size_t i = 0, found = 0;
        for (auto _ : state) {
            const std::string& key = keys[i++ & (kPrefixCount - 1)];
            sqlite3_bind_text(stmt.get(), 1, key.data(), int(key.size()), SQLITE_STATIC);
            if (sqlite3_step(stmt.get()) == SQLITE_ROW) {
                ++found;
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt.get(), 0));
            }
            sqlite3_reset(stmt.get());
        }
        if (found == 0) state.SkipWithError("aucune clé trouvée");
    });
}

}  // namespace

BENCHMARK(BM_Nearest_Missiva)->UseRealTime();
BENCHMARK(BM_Nearest_Sqlite)->UseRealTime();

}  // namespace bench
