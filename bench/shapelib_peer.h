// shapelib as a peer of the engine: the address book as a plain .dbf of the same fields, without
// memo (shapelib has none) and without index. Texts are written in Windows-1252, as the engine does.
#pragma once

#include <shapefil.h>

#include <memory>
#include <string>
#include <vector>

#include "workload.h"

namespace bench {

struct DbfCloser {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
using ShapelibDbf = std::unique_ptr<DBFInfo, DbfCloser>;

// Creates the .dbf at `path` with the address book's fields; returns the handle and, in `fieldOf`, the
// shapelib field number of each workload column (-1 for the memo).
ShapelibDbf createShapelibAdresses(const std::string& path, std::vector<int>& fieldOf);

// Appends `row` (already converted to Windows-1252) as record `record`.
void writeShapelibRow(DBFInfo* h, int record, const Row& row, const std::vector<int>& fieldOf);

// Builds the whole file at `path` (replacing it).
void buildShapelibAdresses(const std::string& path, uint32_t rows);

// The row in Windows-1252, as shapelib is to store it.
Row cp1252Row(const Row& row);

}  // namespace bench
