// Fuzz harness for filter expressions: compiles arbitrary text against a fixed field layout and
// evaluates it on a few records. Text after a first NUL byte becomes one more record, raw, so that
// matches() also meets bytes no writer of ours would store.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "field_value.h"
#include "filter.h"

namespace {

struct Layout {
    std::vector<dbase::FieldDef> fields;
    std::vector<std::string> records;
    uint32_t recordLength = 0;
};

const Layout& layout() {
    static const Layout l = [] {
        using dbase::FieldType;
        Layout out;
        out.fields = {
            {"VILLE", FieldType::Character, 10, 0, 0}, {"NOM", FieldType::Character, 12, 0, 0},
            {"NUMDESTI", FieldType::Numeric, 6, 0, 0}, {"MONTANT", FieldType::Numeric, 8, 2, 0},
            {"DATEVERROU", FieldType::Date, 8, 0, 0},  {"SELECT_1", FieldType::Logical, 1, 0, 0},
            {"SELECT", FieldType::Logical, 1, 0, 0},   {"NOTES", FieldType::Memo, 10, 0, 0},
            {"POIDS", FieldType::Float, 10, 3, 0},
        };
        out.recordLength = dbase::layoutRecord(out.fields);
        const char* rows[][9] = {
            {"PARIS", "Dupont", "0", "12.50", "31/12/2099", "T", "F", "", "1.5"},
            {"", "", "", "", "", "", "", "", ""},
            {"LYON", "Émile", "-12", "-0.01", "29/02/2024", "F", "T", "", "-1e3"},
        };
        for (const auto& row : rows) {
            std::string record(out.recordLength, ' ');
            for (size_t i = 0; i < out.fields.size(); ++i) {
                const auto& f = out.fields[i];
                if (f.type != FieldType::Memo) dbase::textToRaw(f, row[i], record.data() + f.offset);
            }
            out.records.push_back(std::move(record));
        }
        return out;
    }();
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const Layout& l = layout();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view expression = input.substr(0, input.find('\0'));
    std::vector<std::string> records = l.records;
    if (expression.size() < input.size()) {
        std::string raw(input.substr(expression.size() + 1));
        raw.resize(l.recordLength, ' ');
        records.push_back(std::move(raw));
    }
    try {
        dbase::Filter filter = dbase::Filter::parse(expression, l.fields);
        int passed = 0;
        for (const auto& r : records) passed += filter.matches(r.data());
        return passed < 0;  // keeps the evaluation observable
    } catch (const dbase::Error& e) {
        if (e.kind() != dbase::ErrorKind::Parse) __builtin_trap();
    }
    return 0;
}
