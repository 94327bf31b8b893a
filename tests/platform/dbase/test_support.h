// Helpers shared by the engine's tests: a scratch directory removed at the end of each test, and the
// paths of the data files shipped with the tests.
#pragma once

#include <filesystem>
#include <string>

namespace dbase::test {

// A fresh directory under the system's temporary directory, removed when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Path of a file under tests/data.
std::string dataFile(const std::string& name);

// Reads and writes whole files.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// Runs a command line (for peers: python3, perl), returns its exit status and its standard output.
int runCommand(const std::string& command, std::string* output);
// Whether an external program or module is there (e.g. "/usr/bin/python3 -c 'import dbfread'").
bool commandSucceeds(const std::string& command);

}  // namespace dbase::test
