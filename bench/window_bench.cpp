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
#include "postal_code_list.h"
#include "qt_ui_services.h"

namespace fs = std::filesystem;

namespace {

// A full data set whose address book and letters are the cached large tables, linked in.
const std::string& largeDataSet() {
    static const std::string dir = [] {
        const auto& book = bench::engineAddressBook();
        std::string letters = bench::cachedCourrier(bench::letterRows(), bench::addressRows());
        fs::path d = fs::path(bench::cacheDir()) / "window-data";
        fs::remove_all(d);
        fs::create_directories(d);
        missiva::initDataSet(d.string(), missiva::findPostalCodesFile(MISSIVA_BENCH_BINARY_DIR), missiva::current_version);
        for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
            fs::remove(d / (std::string("Adresses") + ext));
            fs::remove(d / (std::string("Courrier") + ext));
            fs::create_hard_link(fs::path(book.dir) / (std::string("Adresses") + ext), d / (std::string("Adresses") + ext));
            fs::create_hard_link(fs::path(letters) / (std::string("Courrier") + ext), d / (std::string("Courrier") + ext));
        }
        return d.string();
    }();
    return dir;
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

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
