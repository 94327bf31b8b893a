// `missiva --init`: a new, empty data set in a directory, with the postal codes delivered with the
// program, reported in French.
#pragma once

#include <ostream>
#include <string>

namespace missiva {

// Creates the data set in `dir` with the postal codes found from `exeDir`. Writes one French line to
// `out` on success (returns 0) or to `err` on refusal or failure (returns 1); nothing is left half made.
int runInitCommand(const std::string& dir, const std::string& exeDir, std::ostream& out, std::ostream& err);

}  // namespace missiva
