// Tables shared by the tests of the UI services and data-aware controls: a small address book made with
// createTable in a scratch folder, opened through a table object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "create_table.h"
#include "table.h"
#include "test_support.h"

namespace missiva::test {

inline void makeAddressBook(const std::string& path) {
    dbase::createTable(
        path,
        {dbase::numberField("NUMDESTI", 10), dbase::textField("DESTINATAI", 40),
         dbase::textField("VILLE", 33), dbase::textField("TITRE", 20), dbase::memoField("NOTES"),
         dbase::logicalField("SELECT_1"), dbase::dateField("NAISSANCE")},
        {{"NUMDESTI", "NUMDESTI", true}, {"NOM", "DESTINATAI"}});
}

struct Person {
    const char* num;
    const char* nom;
    const char* ville;
    const char* select1;
};

inline void addPeople(dbase::Table& t, const std::vector<Person>& people) {
    for (const Person& p : people) {
        t.insert();
        t.setValue("NUMDESTI", p.num);
        t.setValue("DESTINATAI", p.nom);
        t.setValue("VILLE", p.ville);
        t.setValue("SELECT_1", p.select1);
        t.post();
    }
}

inline std::unique_ptr<dbase::Table> openTable(const dbase::test::ScratchDir& dir, const std::string& name,
                                               const std::string& index = "") {
    auto t = std::make_unique<dbase::Table>();
    t->setDatabaseName(dir.path().string());
    t->setTableName(name);
    t->setIndexName(index);
    t->open();
    return t;
}

// The address book used by most tests, in physical order: 1 Martin, 2 Dupont, 3 Bernard, 4 Durand.
inline std::unique_ptr<dbase::Table> sampleBook(const dbase::test::ScratchDir& dir) {
    makeAddressBook(dir.file("Adresses.dbf"));
    auto t = openTable(dir, "Adresses.dbf");
    addPeople(*t, {{"1", "Martin", "PARIS", "Vrai"},
                   {"2", "Dupont", "LYON", "Faux"},
                   {"3", "Bernard", "PARIS", "Faux"},
                   {"4", "Durand", "NANTES", "Vrai"}});
    t->first();
    return t;
}

}  // namespace missiva::test
