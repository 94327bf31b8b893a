// shapelib peer: creation, appends and the built file of the address book.
#include "shapelib_peer.h"

#include <filesystem>
#include <stdexcept>

namespace bench {

ShapelibDbf createShapelibAdresses(const std::string& path, std::vector<int>& fieldOf) {
    std::filesystem::remove(path);
    ShapelibDbf h(DBFCreateEx(path.c_str(), "LDID/87"));
    if (!h) throw std::runtime_error("shapelib : création de « " + path + " » impossible");
    fieldOf.clear();
    for (const auto& c : adressesColumns()) {
        if (c.type == 'M') {
            fieldOf.push_back(-1);
            continue;
        }
        int f = DBFAddNativeFieldType(h.get(), std::string(c.name).c_str(), c.type, c.length, c.decimals);
        if (f < 0) throw std::runtime_error("shapelib : champ " + std::string(c.name) + " refusé");
        fieldOf.push_back(f);
    }
    return h;
}

void writeShapelibRow(DBFInfo* h, int record, const Row& row, const std::vector<int>& fieldOf) {
    const auto& columns = adressesColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        int f = fieldOf[i];
        if (f < 0) continue;
        int ok = 1;
        switch (columns[i].type) {
            case 'N':
                ok = DBFWriteIntegerAttribute(h, record, f, std::stoi(row[i]));
                break;
            case 'L':
                ok = DBFWriteLogicalAttribute(h, record, f, row[i] == "T" ? 'T' : 'F');
                break;
            default:
                ok = DBFWriteStringAttribute(h, record, f, row[i].c_str());
        }
        if (!ok) throw std::runtime_error("shapelib : écriture refusée, ligne " + std::to_string(record));
    }
}

Row cp1252Row(const Row& row) {
    Row out;
    out.reserve(row.size());
    for (const auto& v : row) out.push_back(toCp1252(v));
    return out;
}

void buildShapelibAdresses(const std::string& path, uint32_t rows) {
    std::vector<int> fieldOf;
    ShapelibDbf h = createShapelibAdresses(path, fieldOf);
    for (uint32_t i = 0; i < rows; ++i)
        writeShapelibRow(h.get(), int(i), cp1252Row(correspondent(i + 1)), fieldOf);
}

}  // namespace bench
