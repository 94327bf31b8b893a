// SQLite as a peer of the engine: the address book as one table with the same columns and, when asked,
// the same six indexes, in WAL mode. Texts are stored as UTF-8, logicals as 0/1.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

#include "workload.h"

namespace bench {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Opens (creating it) the database at `path` in WAL mode with synchronous=NORMAL: commits are not
// flushed to the disk one by one, as the engine does not flush each post either.
SqliteDb openSqlite(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
void exec(sqlite3* db, std::string_view sql);
SqliteStatement prepare(sqlite3* db, std::string_view sql);
// Throws naming the database's error when `rc` is not one of the expected codes.
void check(sqlite3* db, int rc, int expected = SQLITE_OK);

// Creates table "adresses" and, with `withIndexes`, indexes named like the engine's tags.
void createSqliteAdresses(sqlite3* db, bool withIndexes);

// Inserts rows of the address book through one prepared statement.
class SqliteInserter {
public:
    explicit SqliteInserter(sqlite3* db);
    void insert(const Row& row);

private:
    sqlite3* db_;
    SqliteStatement statement_;
};

// Builds the whole address book database at `path` (replacing it), in one transaction.
void buildSqliteAdresses(const std::string& path, uint32_t rows);

}  // namespace bench
