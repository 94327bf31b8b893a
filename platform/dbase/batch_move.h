// Batch moves: the rows of a source table appended to a destination, or appended-or-updated on the
// destination's active index, field by field through mappings, converting between types and sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table.h"

namespace dbase {

enum class BatchMode {
    Append,        // every source row becomes a new row
    AppendUpdate,  // a source row whose key exists in the destination's active index replaces that row
};

struct BatchOptions {
    BatchMode mode = BatchMode::Append;
    // "DEST=SRC" pairs; empty = fields taken by position (first to first...).
    std::vector<std::string> mappings;
    bool stopOnKeyViolation = false;
    bool stopOnBadValue = false;  // a value that cannot be converted without loss
};

struct BatchResult {
    uint32_t appended = 0;
    uint32_t updated = 0;
    uint32_t keyViolations = 0;  // rows refused by a unique tag
    uint32_t badValues = 0;      // rows with a value that could not be converted (stored truncated or
                                 // blank when going on, refused when stopping)
    bool stopped = false;        // the move stopped early on a problem
    std::string firstProblem;    // the engine's message of the first problem met
};

// Moves the visible rows of `source` (its index, filter and master link apply) into `destination`.
// Both must be open. The positions of both tables are restored afterwards when possible.
BatchResult batchMove(Table& source, Table& destination, const BatchOptions& options);

}  // namespace dbase
