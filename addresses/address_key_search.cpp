// The nearest-key search of the address book on the shared address table.
#include "address_key_search.h"

#include <cctype>

#include "table.h"

namespace missiva {

namespace {

bool sameTag(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

int AddressKeySearch::positionOfTag(std::string_view tag) {
    for (size_t p = 0; p < kSearchFields.size(); ++p)
        if (sameTag(tag, kSearchFields[p].tag)) return int(p);
    return -1;
}

void AddressKeySearch::selectIndex(dbase::Table& table, int position) {
    if (!validPosition(position) || !table.isOpen()) return;
    const char* tag = kSearchFields[size_t(position)].tag;
    if (!sameTag(table.indexName(), tag)) table.setIndexName(tag);
}

void AddressKeySearch::search(dbase::Table& table, int position, std::string_view text) {
    if (!validPosition(position) || !table.isOpen()) return;
    selectIndex(table, position);
    table.setKey();
    try {
        table.setValue(kSearchFields[size_t(position)].field, text);
    } catch (...) {
        table.cancel();  // leaves the key mode: the book must not stay stuck in it
        throw;
    }
    table.gotoNearest();
}

std::string AddressKeySearch::currentValue(dbase::Table& table, int position) {
    if (!validPosition(position) || !table.isOpen() || table.recNo() == 0) return {};
    return table.value(kSearchFields[size_t(position)].field);
}

}  // namespace missiva
