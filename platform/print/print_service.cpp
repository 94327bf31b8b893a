// The one print service the program uses, and the preview width every window showing a text at its
// printed width computes from the selected printer.
#include "print_service.h"

#include <cmath>

namespace missiva {

namespace {
PrintService* current = nullptr;
}

PrintService& printing() {
    if (!current) throw std::logic_error("no print service installed");
    return *current;
}

PrintService* setPrinting(PrintService* service) {
    PrintService* previous = current;
    current = service;
    return previous;
}

int previewWidth(PrintService& printer, int lettersPrinter, int pointSize) {
    printer.selectPrinter(lettersPrinter);
    const PageGeometry page = printer.pageGeometry();
    const double zero = printer.zeroWidth(pointSize);
    // A printer that reports no glyph width would give an infinite width: refuse rather than divide.
    if (!(zero > 0.0) || page.widthPixels <= 0)
        throw PrintError("Impossible de mesurer la page de l'imprimante");
    return int(std::trunc(double(page.widthPixels) / zero)) * 9;
}

}  // namespace missiva
