// The address search on the large data set: one keystroke in the search panel's value edit, on the
// 100 000-correspondent book with its letters following the current correspondent, as the person types
// the first letters of surnames, companies or towns.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "address_key_search.h"
#include "address_search.h"
#include "adresse.h"
#include "bench_env.h"
#include "config.h"
#include "data_module.h"
#include "dataset_init.h"
#include "engine_tables.h"
#include "french_data.h"
#include "large_data_set.h"
#include "postal_code_list.h"
#include "qt_ui_services.h"

namespace fs = std::filesystem;

namespace {

const std::string& largeDataSet() {
    return bench::largeDataSet("search-data");
}

// What is typed: the first one, two and three letters of each value, in the order a person types them.
std::vector<QString> keystrokes(bool towns) {
    std::vector<QString> typed;
    auto add = [&typed](std::string_view value) {
        const QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
        for (int n = 1; n <= 3 && n <= text.size(); ++n) typed.push_back(text.left(n));
    };
    if (towns)
        for (const bench::Town& t : bench::towns()) add(t.name);
    else
        for (std::string_view s : bench::surnames()) add(s);
    return typed;
}

struct Program {
    missiva::QtUiServices services;
    missiva::ScopedUi installed{services};
    missiva::Config config{fs::path(bench::cacheDir()) / "search-config" / "missiva.ini"};
    missiva::Settings settings;
    missiva::TDataModule1 data;
    std::unique_ptr<missiva::TForm_adrs> window;
    missiva::TAddressSearch* search = nullptr;

    // The window shown with the panel open and the edit focused, as after "Recherche une fiche".
    bool start(int position) {
        data.setDataDir(largeDataSet());
        data.open_tables();
        window = std::make_unique<missiva::TForm_adrs>(data, config);
        search = missiva::attachAddressSearch(*window, data, settings);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        search->ComboBox_rech->setCurrentIndex(position);
        window->SpeedButton_rech->click();
        QApplication::processEvents();
        return search->Edit_rech->hasFocus();
    }
};

// With `painted`, each keystroke also waits for the window to be painted again (the grid scrolled to
// the row found), which every move of the book costs as well; without, the figure is the keystroke's
// handling: the search, the grid and the record's controls following, the letters following.
void searchKeystrokes(benchmark::State& state, int position, bool towns, bool painted) {
    Program p;
    if (!p.start(position)) {
        state.SkipWithError("the search edit has no keyboard focus");
        return;
    }
    const std::vector<QString> typed = keystrokes(towns);
    size_t i = 0;
    for (auto _ : state) {
        // A change of the focused edit's text is what a keystroke makes: it runs one search.
        p.search->Edit_rech->setText(typed[i]);
        if (painted) {
            QApplication::processEvents();
        } else {
            state.PauseTiming();
            QApplication::processEvents();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(p.data.Table_adrs.recNo());
        i = (i + 1) % typed.size();
    }
    state.counters["rows"] = double(bench::addressRows());
}

void BM_SearchKeystrokeByName(benchmark::State& state) {
    searchKeystrokes(state, 0, false, false);
}
BENCHMARK(BM_SearchKeystrokeByName)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SearchKeystrokeByTown(benchmark::State& state) {
    searchKeystrokes(state, 3, true, false);
}
BENCHMARK(BM_SearchKeystrokeByTown)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SearchKeystrokeByNamePainted(benchmark::State& state) {
    searchKeystrokes(state, 0, false, true);
}
BENCHMARK(BM_SearchKeystrokeByNamePainted)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same keystrokes without the window: the key search alone, with the letters following the
// correspondent through their master link, so that the window's own share shows by difference.
void BM_SearchKeyOnlyByName(benchmark::State& state) {
    missiva::TDataModule1 data;
    data.setDataDir(largeDataSet());
    data.open_tables();
    const std::vector<QString> typed = keystrokes(false);
    std::vector<std::string> texts;
    for (const QString& t : typed) texts.push_back(t.toStdString());
    size_t i = 0;
    for (auto _ : state) {
        missiva::AddressKeySearch::search(data.Table_adrs, 0, texts[i]);
        benchmark::DoNotOptimize(data.Table_cour.recNo());
        i = (i + 1) % texts.size();
    }
    data.close_tables();
}
BENCHMARK(BM_SearchKeyOnlyByName)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
