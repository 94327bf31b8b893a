// The address search without widgets: the four searchable fields with their index tags, and the
// nearest-key search on the shared address table that moves the book to what the person typed.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace dbase {
class Table;
}

namespace missiva {

// One entry of the search panel's field choice.
struct SearchField {
    const char* entry;  // the drop-down's text
    const char* field;  // the field searched
    const char* tag;    // the index tag that orders it
};

inline constexpr std::array<SearchField, 4> kSearchFields{{
    {"Nom", "DESTINATAI", "NOM"},
    {"Société", "SOCIETE", "SOCIETE"},
    {"Code Postal", "CODE_PO", "CODE_PO"},
    {"Ville", "VILLE", "VILLE"},
}};

class AddressKeySearch {
public:
    // The position (0 to 3) whose tag is `tag`, compared without regard to case; -1 for any other.
    static int positionOfTag(std::string_view tag);
    static bool validPosition(int position) { return position >= 0 && position < int(kSearchFields.size()); }

    // Makes the position's tag the table's active index, unless it already is: changing it makes every
    // view of the book read again, which a keystroke must not pay for.
    static void selectIndex(dbase::Table& table, int position);

    // Moves to the first row whose key is equal to or follows `text` in the position's tag order (past
    // the last row when none), through the key mode, with the tag made active first. The engine folds
    // case and accents and compares only the typed length, so "du" reaches "DUPONT". A position outside
    // 0 to 3 or a closed table does nothing. The engine's errors (a character Windows-1252 cannot hold)
    // reach the caller with the table back in browse mode.
    static void search(dbase::Table& table, int position, std::string_view text);

    // The current row's value of the position's field ("" without a row or a valid position).
    static std::string currentValue(dbase::Table& table, int position);
};

}  // namespace missiva
