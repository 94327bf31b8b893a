// Where the program finds the files delivered with it, installed (<prefix>/share/missiva/...) or, when it
// runs from its build tree, in the source tree it was built from.
#pragma once

#include <string>

namespace missiva {

// The HTML help file: <exeDir>/../share/missiva/help/missiva.html, else data/help/missiva.html of the
// source tree; "" when neither exists.
std::string findHelpFile(const std::string& exeDir);

}  // namespace missiva
