// The start-up and the shutdown wired to the main window TForm_adrs: its activation and close callbacks
// call the flow of startup.h, which reaches the window through the access below.
#pragma once

#include "adresse.h"
#include "startup.h"

namespace missiva {

class AdrsStartupAccess : public MainWindowAccess {
public:
    explicit AdrsStartupAccess(TForm_adrs& window) : window_(window) {}
    QWidget& window() override { return window_; }
    void selectLettersTab() override { window_.selectLettersTab(); }
    bool toolTipsEnabled() const override { return window_.toolTipsEnabled(); }
    void setToolTipsEnabled(bool on) override { window_.setToolTipsEnabled(on); }
    void test_post() override { window_.test_post(); }
    QSize letterPanelSize() const override;
    void applyStoredLayout() override;

private:
    TForm_adrs& window_;
};

// Sets the window's first-activation, activation, close and about callbacks to `startup`'s steps.
// Both must outlive the window's event handling.
void connectStartup(TForm_adrs& window, Startup& startup);

}  // namespace missiva
