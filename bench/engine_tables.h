// The engine's side of the workload: creating the address book and letters tables with
// dbase::createTable, posting rows through a Table object, and the tables built once in the cache.
#pragma once

#include <string>

#include "table.h"
#include "workload.h"

namespace bench {

// Creates the empty table at `path` (.dbf with its .DBT and production .MDX).
void createEngineAdresses(const std::string& path);
void createEngineCourrier(const std::string& path);

// Posts `row` as a new row of the open table: insert, setValue for every field, post.
void postRow(dbase::Table& table, const Row& row);

// Opens the table `file` of directory `dir` in a Table object.
void openTable(dbase::Table& table, const std::string& dir, const std::string& file);

// The cached address book of `rows` rows, once for every engine: our Adresses.dbf, SQLite's
// adresses.sqlite (six indexes) and shapelib's adresses_shp.dbf, in one directory. Each engine's file
// is built on its own (when absent) by the call that needs it, so that one engine's failure leaves
// the others' benchmarks running.
struct AddressBook {
    std::string dir;
    std::string engineFile = "Adresses.dbf";
    std::string sqlitePath;
    std::string shapelibPath;
};
// The book of addressRows() rows with the named engine's file ready; throws when it cannot be built.
const AddressBook& engineAddressBook();
const AddressBook& sqliteAddressBook();
const AddressBook& shapelibAddressBook();

// Directory holding Courrier.dbf with `letters` rows (2 KB memo each), built when absent.
std::string cachedCourrier(uint32_t letters, uint32_t correspondents);

}  // namespace bench
