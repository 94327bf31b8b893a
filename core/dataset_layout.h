// The record layouts and index tags of the six tables of a data set, as a new data set and the template
// folder are created with them. Whole numbers are N(10,0): the counters write at most 6 digits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "create_table.h"
#include "field.h"

namespace missiva {

struct TableLayout {
    std::string fileName;          // as the data directory spells it: "Adresses.dbf"
    std::string templateFileName;  // as the template folder spells it: "ADRESSES.DBF"
    std::vector<dbase::FieldDef> fields;
    std::vector<dbase::IndexDef> indexes;
};

// Adresses, Courrier, compteur, paragra, Dispatch, Codepost, in that order.
const std::vector<TableLayout>& dataSetLayouts();

// The layout of one table by file name, compared without regard to case ("codepost.dbf"); nullptr
// when none.
const TableLayout* findLayout(std::string_view fileName);

}  // namespace missiva
