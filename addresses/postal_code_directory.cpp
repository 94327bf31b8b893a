// The postal-code directory's table work: the match state of an address, learning pairs, the merge.
#include "postal_code_directory.h"

#include <filesystem>

#include "data_module.h"

namespace missiva {

namespace {

// Gives the table back the index it had, whatever happens in between.
class IndexKeeper {
public:
    explicit IndexKeeper(dbase::Table& table) : table_(table), index_(table.indexName()) {}
    ~IndexKeeper() {
        try {
            if (table_.isOpen() && table_.indexName() != index_) table_.setIndexName(index_);
        } catch (...) {
            // The index was there a moment ago; a failure here must not hide the first error.
        }
    }
    IndexKeeper(const IndexKeeper&) = delete;
    IndexKeeper& operator=(const IndexKeeper&) = delete;

private:
    dbase::Table& table_;
    std::string index_;
};

// The spare table object is shared with other operations: it never stays open on a file of ours.
class CloseOnExit {
public:
    explicit CloseOnExit(dbase::Table& table) : table_(table) {}
    ~CloseOnExit() { table_.close(); }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    dbase::Table& table_;
};

}  // namespace

CodeMatch PostalCodeDirectory::posit_codep(const QString& code, const QString& town) {
    dbase::Table& codes = data_.Table_codep;
    codes.setIndexName("CODE_POST");
    const std::string key = code.toStdString();
    codes.findNearest(key);
    if (code.isEmpty() || codes.eof() || codes.recNo() == 0) return CodeMatch::Unknown;
    if (codes.value("CODE_POST") != key) return CodeMatch::Unknown;
    return codes.value("VILLE") == town.toStdString() ? CodeMatch::SameTown : CodeMatch::OtherTown;
}

bool PostalCodeDirectory::canLearn(CodeMatch match, const QString& code, const QString& town) {
    return match != CodeMatch::SameTown && code.size() == 5 && town.size() > 1;
}

CodeMatch PostalCodeDirectory::learn(const QString& code, const QString& town) {
    const CodeMatch match = posit_codep(code, town);
    dbase::Table& codes = data_.Table_codep;
    if (!canLearn(match, code, town)) return match;
    try {
        if (match == CodeMatch::Unknown) {
            codes.insert();
            codes.setValue("CODE_POST", code.toStdString());
        } else {
            codes.edit();
        }
        codes.setValue("VILLE", town.toStdString());
        codes.post();
    } catch (...) {
        // A pair the table refuses (a character Windows-1252 lacks, a full disk) leaves no half-made row.
        if (codes.isEditing())
            codes.cancel();
        throw;
    }
    return match;
}

dbase::BatchResult PostalCodeDirectory::mergeFrom(const std::string& path) {
    dbase::Table& codes = data_.Table_codep;
    dbase::Table& source = data_.Table_batchmove;
    // A row being edited in the window would otherwise be overwritten by the move or lost with it.
    if (codes.isEditing()) codes.post();

    IndexKeeper keepIndex(codes);
    codes.setIndexName("Ville");

    const std::filesystem::path file(path);
    source.close();
    source.setDatabaseName(file.parent_path().string());
    source.setTableName(file.filename().string());
    CloseOnExit closeSource(source);
    source.open();
    source.setIndexName("");

    dbase::BatchOptions options;
    options.mode = dbase::BatchMode::AppendUpdate;
    options.stopOnKeyViolation = false;
    options.stopOnBadValue = false;
    return dbase::batchMove(source, codes, options);
}

}  // namespace missiva
