// The address book on the large data set: a group filter switched on with the first page of the grid
// shown, and a new correspondent created, on 100 000 correspondents with their letters following.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>

#include "address_records.h"
#include "adresse.h"
#include "bench_env.h"
#include "config.h"
#include "data_module.h"
#include "large_data_set.h"
#include "qt_ui_services.h"

namespace fs = std::filesystem;

namespace {

struct Program {
    missiva::QtUiServices services;
    missiva::ScopedUi installed{services};
    missiva::Config config{fs::path(bench::cacheDir()) / "address-config" / "missiva.ini"};
    missiva::Settings settings;
    missiva::TDataModule1 data;
    std::unique_ptr<missiva::TForm_adrs> window;
    missiva::TAddressRecords* records = nullptr;

    void start(const char* dataSet, bool copyAddresses = false) {
        data.setDataDir(bench::largeDataSet(dataSet, copyAddresses));
        data.open_tables();
        window = std::make_unique<missiva::TForm_adrs>(data, config);
        records = missiva::attachAddressRecords(*window, data, settings);
        window->resize(1180, 720);
        window->show();
        QApplication::processEvents();
    }
};

// "Ne voir que" for a group, until the grid shows its first page again; the filter is removed between
// two runs, out of the timing.
void BM_GroupFilterFirstPage(benchmark::State& state) {
    Program p;
    p.start("address-data");
    int group = 0;
    for (auto _ : state) {
        p.records->Ne_voir_queClick(group % 8 + 1);
        QApplication::processEvents();
        benchmark::DoNotOptimize(p.data.Table_adrs.recNo());
        state.PauseTiming();
        p.records->Voir_toutClick();
        QApplication::processEvents();
        ++group;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GroupFilterFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new correspondent: number from the counter, row inserted and posted, the book back on its sort, the
// grid and the controls following. With `painted`, the window's repaint is counted too.
void createCorrespondents(benchmark::State& state, const char* dataSet, bool painted) {
    Program p;
    p.start(dataSet, true);  // a copy of the book: this one grows
    for (auto _ : state) {
        p.records->SpeedButton_insertClick(false);
        if (painted) {
            QApplication::processEvents();
        } else {
            state.PauseTiming();
            QApplication::processEvents();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(p.data.Table_adrs.recNo());
    }
}

void BM_CreateCorrespondent(benchmark::State& state) {
    createCorrespondents(state, "address-create-data", false);
}
BENCHMARK(BM_CreateCorrespondent)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

void BM_CreateCorrespondentPainted(benchmark::State& state) {
    createCorrespondents(state, "address-create-painted-data", true);
}
BENCHMARK(BM_CreateCorrespondentPainted)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

}  // namespace
