// The main window's callbacks bound to the start-up and the shutdown.
#include "main_window_startup.h"

#include <QTabWidget>

#include "apropos.h"

namespace missiva {

QSize AdrsStartupAccess::letterPanelSize() const {
    // The letters live on the "Courriers" page; before it was ever shown its size is the page control's.
    if (window_.TabSheet_cour && window_.TabSheet_cour->width() > 0) return window_.TabSheet_cour->size();
    return window_.PageControl1 ? window_.PageControl1->size() : window_.size();
}

void AdrsStartupAccess::applyStoredLayout() {
    window_.FormCreate();
    window_.applyView(window_.Form_Mode());
}

void connectStartup(TForm_adrs& window, Startup& startup) {
    window.onFirstActivation = [&startup] { startup.FormActivateFirst(); };
    window.onActivation = [&startup] { startup.FormActivate(); };
    window.onCloseQuery = [&startup] { return startup.FormCloseQuery(); };
    window.showAbout = [&window] { showAboutBox(&window); };
}

}  // namespace missiva
