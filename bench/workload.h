// The benchmark workload: the layouts of the address book and letters tables, and a deterministic
// generator of their rows (fixed seed), so that every engine of a run stores the very same rows.
// Values are UTF-8 texts as the engine's Table::setValue takes them (logicals "T"/"F").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// A column as the benchmarks lay it out for every engine: dBase type letter, length, decimals.
struct Column {
    std::string_view name;
    char type;  // 'C', 'N', 'D', 'L', 'M'
    int length;
    int decimals;
};

// An index of the workload: tag name, indexed column, order.
struct IndexColumn {
    std::string_view tag;
    std::string_view column;
    bool descending;
};

const std::vector<Column>& adressesColumns();
const std::vector<IndexColumn>& adressesIndexes();
const std::vector<Column>& courrierColumns();
const std::vector<IndexColumn>& courrierIndexes();
int columnIndex(const std::vector<Column>& columns, std::string_view name);  // -1 when absent

// One row: one text per column, in column order.
using Row = std::vector<std::string>;

// A small, fast generator whose sequence is the same on every platform (std:: distributions are not).
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    uint32_t below(uint32_t n);  // uniform in [0, n)
    bool chance(uint32_t percent) { return below(100) < percent; }

private:
    uint64_t state_;
};

// Correspondent number `numdesti` (1-based) of the address book; the same number gives the same row.
Row correspondent(uint32_t numdesti);
// The first `count` correspondents.
std::vector<Row> correspondents(uint32_t count);

// Letter `reference` (1-based) of the letters table, written to one of `correspondentCount` people,
// with a letter text of about `memoBytes` bytes.
Row letter(uint32_t reference, uint32_t correspondentCount, size_t memoBytes = 2048);

// Prefixes of surnames to look up (1 to 4 characters, never cut inside an accented letter).
std::vector<std::string> surnamePrefixes(size_t count, uint64_t seed);

// UTF-8 to Windows-1252 for the peers that store bytes as given (shapelib); characters outside it
// become '?', which the workload never holds.
std::string toCp1252(std::string_view utf8);

}  // namespace bench
