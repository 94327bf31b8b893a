// The six tables of a data set: fields in their stored order, tags with the names the program selects.
#include "dataset_layout.h"

#include "field.h"

namespace missiva {

namespace {

using dbase::FieldDef;
using dbase::IndexDef;

constexpr int kWholeNumberWidth = 10;

FieldDef wholeNumber(std::string name) {
    return dbase::numberField(std::move(name), kWholeNumberWidth, 0);
}

IndexDef tag(std::string name, std::string field, bool descending = false) {
    IndexDef d;
    d.name = std::move(name);
    d.field = std::move(field);
    d.descending = descending;
    return d;
}

std::vector<FieldDef> addressFields() {
    using dbase::textField;
    std::vector<FieldDef> f = {
        wholeNumber("NUMDESTI"),     textField("TITRE", 15),      textField("PRENOM", 30),
        textField("DESTINATAI", 40), textField("SOCIETE", 40),    textField("ADRESSE1", 40),
        textField("ADRESSE2", 40),   textField("CODE_PO", 5),     textField("VILLE", 33),
        textField("CODEPAYS", 3),    textField("PAYS", 40),       textField("TEL_BUR_1", 15),
        textField("TEL_BUR_2", 15),  textField("FAX_BUREAU", 15), textField("TEL_MOBILE", 15),
        textField("TEL_DOMICI", 15), textField("FAX_DOMICI", 15), textField("E_MAIL_1", 80),
        textField("E_MAIL_2", 80),
    };
    for (int i = 1; i <= 8; ++i) f.push_back(textField("LIBRE_" + std::to_string(i), 80));
    f.push_back(dbase::memoField("NOTES"));
    f.push_back(dbase::logicalField("SELECT"));
    for (int i = 1; i <= 8; ++i) f.push_back(dbase::logicalField("SELECT_" + std::to_string(i)));
    return f;
}

std::vector<TableLayout> makeLayouts() {
    using dbase::dateField;
    using dbase::logicalField;
    using dbase::memoField;
    using dbase::textField;
    std::vector<TableLayout> all;
    all.push_back({"Adresses.dbf",
                   "ADRESSES.DBF",
                   addressFields(),
                   {tag("NUMDESTI", "NUMDESTI"), tag("NOM", "DESTINATAI"), tag("SOCIETE", "SOCIETE"),
                    tag("CODE_PO", "CODE_PO"), tag("VILLE", "VILLE"), tag("E_MAIL_1", "E_MAIL_1")}});
    all.push_back({"Courrier.dbf",
                   "COURRIER.DBF",
                   {wholeNumber("NUMDESTI"), wholeNumber("REFERENCE"), textField("SUJET", 80),
                    dateField("DATEVERROU"), dateField("DATEIMPRIM"), memoField("COURRIER"),
                    wholeNumber("DOSSIER"), memoField("ATTACHES"), textField("EMIS_RECU", 4),
                    textField("EMETTEUR", 80), textField("ADRESSE", 80), logicalField("SELECT")},
                   {tag("NUMDESTI", "NUMDESTI"), tag("REFERENCE", "REFERENCE"),
                    tag("REF_DEC", "REFERENCE", true), tag("DATEVERROU", "DATEVERROU")}});
    all.push_back({"compteur.dbf",
                   "COMPTEUR.DBF",
                   {textField("TYPE", 10), wholeNumber("COMPTEUR")},
                   {tag("TYPE", "TYPE")}});
    all.push_back({"paragra.dbf",
                   "PARAGRA.DBF",
                   {textField("FAMILLE", 10), textField("RESUME", 40), wholeNumber("NB_UTIL"),
                    dateField("DERN_UTIL"), memoField("PARAGRAPHE")},
                   {tag("FAMILLE", "FAMILLE"), tag("NB_UTIL", "NB_UTIL"), tag("DERN_UTIL", "DERN_UTIL")}});
    all.push_back({"Dispatch.dbf",
                   "DISPATCH.DBF",
                   {textField("ADRESSE", 80), wholeNumber("NUMDESTI")},
                   {tag("ADRESSE", "ADRESSE"), tag("NUMDESTI", "NUMDESTI")}});
    all.push_back({"Codepost.DBF",
                   "CODEPOST.DBF",
                   {textField("CODE_POST", 5), textField("VILLE", 40)},
                   {tag("CODE_POST", "CODE_POST"), tag("VILLE", "VILLE")}});
    return all;
}

}  // namespace

const std::vector<TableLayout>& dataSetLayouts() {
    static const std::vector<TableLayout> layouts = makeLayouts();
    return layouts;
}

const TableLayout* findLayout(std::string_view fileName) {
    for (const auto& layout : dataSetLayouts())
        if (dbase::sameName(layout.fileName, fileName)) return &layout;
    return nullptr;
}

}  // namespace missiva
