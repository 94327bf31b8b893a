// SQLite peer: schema, inserts and the built database of the address book.
#include "sqlite_peer.h"

#include <filesystem>
#include <stdexcept>

namespace bench {

void check(sqlite3* db, int rc, int expected) {
    if (rc != expected) throw std::runtime_error(std::string("SQLite : ") + sqlite3_errmsg(db));
}

SqliteDb openSqlite(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    SqliteDb db(raw);
    check(db.get(), rc);
    if (flags & SQLITE_OPEN_READWRITE) {
        exec(db.get(), "PRAGMA journal_mode=WAL");
        exec(db.get(), "PRAGMA synchronous=NORMAL");
    }
    return db;
}

void exec(sqlite3* db, std::string_view sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error("SQLite : " + text + " (" + std::string(sql) + ")");
    }
}

SqliteStatement prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr));
    return SqliteStatement(raw);
}

void createSqliteAdresses(sqlite3* db, bool withIndexes) {
    std::string sql = "CREATE TABLE adresses (";
    bool firstColumn = true;
    for (const auto& c : adressesColumns()) {
        if (!firstColumn) sql += ", ";
        firstColumn = false;
        sql += '"';
        sql += c.name;
        sql += "\" ";
        sql += c.type == 'N' || c.type == 'L' ? "INTEGER" : "TEXT";
    }
    sql += ")";
    exec(db, sql);
    if (!withIndexes) return;
    for (const auto& idx : adressesIndexes()) {
        std::string create = "CREATE INDEX \"idx_";
        create += idx.tag;
        create += "\" ON adresses(\"";
        create += idx.column;
        create += idx.descending ? "\" DESC)" : "\")";
        exec(db, create);
    }
}

SqliteInserter::SqliteInserter(sqlite3* db) : db_(db) {
    std::string sql = "INSERT INTO adresses VALUES (";
    for (size_t i = 0; i < adressesColumns().size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    statement_ = prepare(db, sql);
}

void SqliteInserter::insert(const Row& row) {
    sqlite3_stmt* s = statement_.get();
    const auto& columns = adressesColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        int param = int(i) + 1;
        const std::string& v = row[i];
        switch (columns[i].type) {
            case 'N':
                sqlite3_bind_int64(s, param, std::stoll(v));
                break;
            case 'L':
                sqlite3_bind_int(s, param, v == "T");
                break;
            case 'M':
                if (v.empty()) {
                    sqlite3_bind_null(s, param);
                    break;
                }
                [[fallthrough]];
            default:
                sqlite3_bind_text(s, param, v.data(), int(v.size()), SQLITE_STATIC);
        }
    }
    check(db_, sqlite3_step(s), SQLITE_DONE);
    sqlite3_reset(s);
}

void buildSqliteAdresses(const std::string& path, uint32_t rows) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    SqliteDb db = openSqlite(path);
    createSqliteAdresses(db.get(), true);
    exec(db.get(), "BEGIN");
    SqliteInserter inserter(db.get());
    for (uint32_t i = 1; i <= rows; ++i) inserter.insert(correspondent(i));
    exec(db.get(), "COMMIT");
    exec(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)");
    exec(db.get(), "ANALYZE");
}

}  // namespace bench
