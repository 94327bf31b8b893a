// What the tests of the browse frame and of the main window share: a new data set in a scratch folder
// (two postal codes only, so that it is made at once) opened by a data module, and a settings file of
// its own in the same folder.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <memory>
#include <string>

#include "config.h"
#include "data_module.h"
#include "dataset_init.h"
#include "fake_ui_services.h"
#include "test_support.h"

namespace missiva::test {

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        const std::string codes = dir.file("codes.csv");
        dbase::test::writeFile(codes, "code;ville\n75001;PARIS\n69001;LYON\n");
        initDataSet(dir.file("data"), codes, current_version);
        data.setDataDir(dir.file("data"));
        data.open_tables();
        config = std::make_unique<Config>(dir.path() / "missiva.ini");
    }
    void TearDown() override { data.close_tables(); }

    // Adds an address with these values (field, text pairs) and returns its record number.
    uint32_t addAddress(std::initializer_list<std::pair<const char*, const char*>> values) {
        dbase::Table& t = data.Table_adrs;
        t.insert();
        for (auto [field, text] : values) t.setValue(field, text);
        t.post();
        return t.recNo();
    }
    static void activate(QWidget& window) {
        QEvent event(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window, &event);
    }

    FakeUiServices fake;
    dbase::test::ScratchDir dir;
    TDataModule1 data;
    std::unique_ptr<Config> config;
};

}  // namespace missiva::test
