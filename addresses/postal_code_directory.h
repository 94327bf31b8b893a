// The postal-code directory's work on the data module, without widgets: how an address stands against
// Table_codep, learning a pair from an address, and merging another dBase table of codes into it.
// Engine failures reach the caller as dbase::Error with the engine's message.
#pragma once

#include <QString>
#include <string>

#include "batch_move.h"

namespace missiva {

class TDataModule1;

// How the current address stands against the postal-code table.
enum class CodeMatch {
    Unknown = 0,    // the address's postal code is not in the table
    OtherTown = 1,  // the code is there, paired with another town
    SameTown = 2,   // the code is there with exactly the address's town
};

class PostalCodeDirectory {
public:
    explicit PostalCodeDirectory(TDataModule1& data) : data_(data) {}

    // Leaves Table_codep on its CODE_POST index, on the nearest row to `code`. Texts compare exactly
    // (length, characters and letter case). An empty code is never found: the nearest row would be
    // whatever blank row the add command left, whose town would then replace the address's.
    CodeMatch posit_codep(const QString& code, const QString& town);

    // Whether the pair may be learnt: not already there, a code of exactly 5 characters and a town of
    // more than one.
    static bool canLearn(CodeMatch match, const QString& code, const QString& town);

    // Adds the pair (Unknown) or gives the code's row the address's town (OtherTown); nothing when the
    // pair may not be learnt. Returns the state found before the change.
    CodeMatch learn(const QString& code, const QString& town);

    // Merges the dBase table at `path` into Table_codep on the town: a row whose town is already there
    // replaces that row, the others are appended; row problems do not stop the move. The source goes
    // through Table_batchmove, which is closed afterwards; Table_codep gets back the index it had. A
    // file that is not a dBase table throws the engine's error before anything is written.
    dbase::BatchResult mergeFrom(const std::string& path);

private:
    TDataModule1& data_;
};

}  // namespace missiva
