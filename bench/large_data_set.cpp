#include "large_data_set.h"

#include <filesystem>
#include <map>

#include "bench_env.h"
#include "config.h"
#include "dataset_init.h"
#include "engine_tables.h"
#include "postal_code_list.h"
#include "table.h"

namespace fs = std::filesystem;

namespace bench {

const std::string& largeDataSet(const std::string& name, bool copyAddresses) {
    static std::map<std::string, std::string> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    const auto& book = engineAddressBook();
    std::string letters = cachedCourrier(letterRows(), addressRows());
    fs::path d = fs::path(cacheDir()) / name;
    fs::remove_all(d);
    fs::create_directories(d);
    missiva::initDataSet(d.string(), missiva::findPostalCodesFile(MISSIVA_BENCH_BINARY_DIR), missiva::current_version);
    for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
        for (const auto& [table, dir] : {std::pair<std::string, std::string>{"Adresses", book.dir}, {"Courrier", letters}}) {
            fs::remove(d / (table + ext));
            if (copyAddresses && table == "Adresses")
                fs::copy_file(fs::path(dir) / (table + ext), d / (table + ext));
            else
                fs::create_hard_link(fs::path(dir) / (table + ext), d / (table + ext));
        }
    }
    // The counters go on from the numbers the large tables hold, as in a real data set.
    dbase::Table counters;
    counters.setTableName((d / "compteur.dbf").string());
    counters.setIndexName("TYPE");
    counters.open();
    for (const auto& [type, last] : {std::pair<const char*, uint32_t>{"ADRESSE", addressRows()}, {"COURRIER", letterRows()}}) {
        if (!counters.findKey(type)) continue;
        counters.setValue("COMPTEUR", std::to_string(last));
        counters.post();
    }
    counters.close();
    return made[name] = d.string();
}

}  // namespace bench
