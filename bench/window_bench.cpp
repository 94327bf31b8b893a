// The main window on a large data set: from nothing to the window shown on 100 000 correspondents and
// 1 000 000 letters, and moving to the next correspondent with his letters following.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>

#include "adresse.h"
#include "bench_env.h"
#include "config.h"
#include "data_module.h"
#include "dataset_init.h"
#include "engine_tables.h"
#include "large_data_set.h"
#include "postal_code_list.h"
#include "qt_ui_services.h"

namespace fs = std::filesystem;

namespace {

const std::string& largeDataSet() {
    return bench::largeDataSet("window-data");
}

struct Program {
    missiva::QtUiServices services;
    missiva::ScopedUi installed{services};
    missiva::Config config{fs::path(bench::cacheDir()) / "window-config" / "missiva.ini"};
    missiva::TDataModule1 data;
    std::unique_ptr<missiva::TForm_adrs> window;

    void start() {
        data.setDataDir(largeDataSet());
        data.open_tables();
        window = std::make_unique<missiva::TForm_adrs>(data, config);
        window->show();
        QApplication::processEvents();
    }
};

void BM_MainWindowShown(benchmark::State& state) {
    largeDataSet();
    for (auto _ : state) {
        Program p;
        p.start();
        benchmark::DoNotOptimize(p.window->isVisible());
        state.PauseTiming();
        p.window.reset();
        p.data.close_tables();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_NextCorrespondentWithLetters(benchmark::State& state) {
    Program p;
    p.start();
    p.data.Table_adrs.first();
    for (auto _ : state) {
        p.data.Table_adrs.next();
        if (p.data.Table_adrs.eof()) p.data.Table_adrs.first();
        QApplication::processEvents();
        benchmark::DoNotOptimize(p.data.Table_cour.recNo());
    }
}
BENCHMARK(BM_NextCorrespondentWithLetters)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
