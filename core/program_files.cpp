// The delivered files of the program, installed or in the source tree.
#include "program_files.h"

#include <filesystem>
#include <system_error>

namespace missiva {

namespace fs = std::filesystem;

std::string findHelpFile(const std::string& exeDir) {
    std::error_code ec;
    fs::path installed = fs::path(exeDir) / ".." / "share" / "missiva" / "help" / "missiva.html";
    if (fs::is_regular_file(installed, ec)) return fs::absolute(installed, ec).lexically_normal().string();
#ifdef MISSIVA_SOURCE_DIR
    fs::path source = fs::path(MISSIVA_SOURCE_DIR) / "data" / "help" / "missiva.html";
    if (fs::is_regular_file(source, ec)) return source.string();
#endif
    return {};
}

}  // namespace missiva
