// Benchmark 4: opening the address book and reaching its first row in surname order, against SQLite
// opening its database and stepping to the first row through the index.
#include <benchmark/benchmark.h>

#include "bench_env.h"
#include "engine_tables.h"
#include "guard.h"
#include "sqlite_peer.h"

namespace bench {
namespace {

void BM_OpenFirst_Missiva(benchmark::State& state) {
    guarded(state, [&] {
        const AddressBook& book = engineAddressBook();
        size_t named = 0;
        for (auto _ : state) {
            dbase::Table table;
            openTable(table, book.dir, book.engineFile);
            table.setIndexName("NOM");
            table.first();
            std::string name = table.value("DESTINATAI");
            named += !name.empty();
            benchmark::DoNotOptimize(name);
            table.close();
        }
        if (named == 0) state.SkipWithError("première ligne vide");
    });
}

void BM_OpenFirst_Sqlite(benchmark::State& state) {
    guarded(state, [&] {
        const AddressBook& book = sqliteAddressBook();
        size_t named = 0;
        for (auto _ : state) {
            sqlite3* raw = nullptr;
            int rc = sqlite3_open_v2(book.sqlitePath.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
            SqliteDb db(raw);
            check(db.get(), rc);
            auto stmt = prepare(db.get(), "SELECT DESTINATAI FROM adresses ORDER BY DESTINATAI LIMIT 1");
            check(db.get(), sqlite3_step(stmt.get()), SQLITE_ROW);
            const unsigned char* name = sqlite3_column_text(stmt.get(), 0);
            named += name && *name;
            benchmark::DoNotOptimize(name);
        }
        if (named == 0) state.SkipWithError("première ligne vide");
    });
}

}  // namespace

BENCHMARK(BM_OpenFirst_Missiva)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFirst_Sqlite)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace bench
