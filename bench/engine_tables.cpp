// The engine's side of the workload: table creation, posting rows, cached tables.
#include "engine_tables.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bench_env.h"
#include "create_table.h"
#include "shapelib_peer.h"
#include "sqlite_peer.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

// Bumped whenever the generator or the layouts change, so that an old cache is never reused.
constexpr const char* kWorkloadVersion = "v1";

std::vector<dbase::FieldDef> fieldDefs(const std::vector<Column>& columns) {
    std::vector<dbase::FieldDef> fields;
    for (const auto& c : columns) {
        std::string name(c.name);
        switch (c.type) {
            case 'N':
                fields.push_back(dbase::numberField(name, c.length, c.decimals));
                break;
            case 'D':
                fields.push_back(dbase::dateField(name));
                break;
            case 'L':
                fields.push_back(dbase::logicalField(name));
                break;
            case 'M':
                fields.push_back(dbase::memoField(name));
                break;
            default:
                fields.push_back(dbase::textField(name, c.length));
        }
    }
    return fields;
}

std::vector<dbase::IndexDef> indexDefs(const std::vector<IndexColumn>& indexes) {
    std::vector<dbase::IndexDef> defs;
    for (const auto& i : indexes) {
        dbase::IndexDef d;
        d.name = std::string(i.tag);
        d.field = std::string(i.column);
        d.descending = i.descending;
        defs.push_back(d);
    }
    return defs;
}

// A build is kept only once it is complete: the marker is written last.
bool complete(const fs::path& dir) {
    return fs::exists(dir / "complete");
}
void markComplete(const fs::path& dir) {
    std::ofstream(dir / "complete") << "ok\n";
}

}  // namespace

void createEngineAdresses(const std::string& path) {
    dbase::createTable(path, fieldDefs(adressesColumns()), indexDefs(adressesIndexes()));
}

void createEngineCourrier(const std::string& path) {
    dbase::createTable(path, fieldDefs(courrierColumns()), indexDefs(courrierIndexes()));
}

void postRow(dbase::Table& table, const Row& row) {
    table.insert();
    for (size_t i = 0; i < row.size(); ++i) table.setValue(int(i), row[i]);
    table.post();
}

void openTable(dbase::Table& table, const std::string& dir, const std::string& file) {
    table.setDatabaseName(dir);
    table.setTableName(file);
    table.open();
}

namespace {

AddressBook addressBookPaths() {
    uint32_t rows = addressRows();
    fs::path dir =
        fs::path(cacheDir()) / ("adresses-" + std::string(kWorkloadVersion) + "-" + std::to_string(rows));
    fs::create_directories(dir);
    AddressBook book;
    book.dir = dir.string();
    book.sqlitePath = (dir / "adresses.sqlite").string();
    book.shapelibPath = (dir / "adresses_shp.dbf").string();
    return book;
}

// Builds one engine's file once per cache; a failure is remembered so that it is reported again
// without building again.
const AddressBook& ready(const char* engine, void (*build)(const AddressBook&)) {
    static const AddressBook book = addressBookPaths();
    static std::vector<std::pair<std::string, std::string>> failures;
    for (const auto& [name, message] : failures)
        if (name == engine) throw std::runtime_error(message);
    fs::path marker = fs::path(book.dir) / (std::string("complete-") + engine);
    if (fs::exists(marker)) return book;
    std::fprintf(stderr, "Construction du carnet d'adresses (%s, %u lignes) dans %s...\n", engine,
                 addressRows(), book.dir.c_str());
    try {
        build(book);
    } catch (const std::exception& e) {
        failures.emplace_back(engine, e.what());
        throw;
    }
    std::ofstream(marker) << "ok\n";
    return book;
}

void buildEngineBook(const AddressBook& book) {
    createEngineAdresses((fs::path(book.dir) / book.engineFile).string());
    dbase::Table table;
    openTable(table, book.dir, book.engineFile);
    for (uint32_t i = 1; i <= addressRows(); ++i) postRow(table, correspondent(i));
    table.close();
}

void buildSqliteBook(const AddressBook& book) {
    buildSqliteAdresses(book.sqlitePath, addressRows());
}
void buildShapelibBook(const AddressBook& book) {
    buildShapelibAdresses(book.shapelibPath, addressRows());
}

}  // namespace

const AddressBook& engineAddressBook() {
    return ready("missiva", buildEngineBook);
}
const AddressBook& sqliteAddressBook() {
    return ready("sqlite", buildSqliteBook);
}
const AddressBook& shapelibAddressBook() {
    return ready("shapelib", buildShapelibBook);
}

std::string cachedCourrier(uint32_t letters, uint32_t correspondents) {
    // The letters' correspondents depend on the address book's size: both name the cache.
    fs::path dir = fs::path(cacheDir()) / ("courrier-" + std::string(kWorkloadVersion) + "-" +
                                           std::to_string(letters) + "-" + std::to_string(correspondents));
    if (complete(dir)) return dir.string();
    std::fprintf(stderr, "Construction de Courrier.dbf, %u lettres, dans %s...\n", letters, dir.c_str());
    fs::remove_all(dir);
    fs::create_directories(dir);
    createEngineCourrier((dir / "Courrier.dbf").string());
    {
        dbase::Table table;
        openTable(table, dir.string(), "Courrier.dbf");
        for (uint32_t i = 1; i <= letters; ++i) {
            postRow(table, letter(i, correspondents));
            if (i % 100'000 == 0) std::fprintf(stderr, "  %u lettres\n", i);
        }
        table.close();
    }
    markComplete(dir);
    return dir.string();
}

}  // namespace bench
