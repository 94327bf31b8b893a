// `missiva --init`: a new data set made once, refused over an existing one with nothing changed, and
// the delivered files found from the build tree.
#include "init_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "program_files.h"
#include "test_support.h"

namespace missiva {
namespace {

namespace fs = std::filesystem;
using dbase::test::readFile;
using dbase::test::ScratchDir;

TEST(InitCommand, CreatesADataSetOnceAndRefusesAnExistingOne) {
    ScratchDir dir;
    std::string target = dir.file("donnees");
    std::ostringstream out, err;
    ASSERT_EQ(runInitCommand(target, dir.path().string(), out, err), 0) << err.str();
    EXPECT_TRUE(err.str().empty());
    EXPECT_NE(out.str().find(target), std::string::npos) << out.str();
    for (const char* name :
         {"Adresses.dbf", "Courrier.dbf", "compteur.dbf", "paragra.dbf", "Dispatch.dbf", "Codepost.DBF"})
        EXPECT_TRUE(fs::exists(fs::path(target) / name)) << name;
    std::string before = readFile((fs::path(target) / "Codepost.DBF").string());

    std::ostringstream out2, err2;
    EXPECT_EQ(runInitCommand(target, dir.path().string(), out2, err2), 1);
    EXPECT_TRUE(out2.str().empty());
    EXPECT_NE(err2.str().find("existe déjà"), std::string::npos) << err2.str();
    EXPECT_EQ(readFile((fs::path(target) / "Codepost.DBF").string()), before);
}

TEST(InitCommand, RefusesADirectoryThatCannotBeMade) {
    ScratchDir dir;
    std::string blocker = dir.file("fichier");
    dbase::test::writeFile(blocker, "pas un répertoire");
    std::ostringstream out, err;
    EXPECT_EQ(runInitCommand((fs::path(blocker) / "donnees").string(), dir.path().string(), out, err), 1);
    EXPECT_FALSE(err.str().empty());
    EXPECT_EQ(readFile(blocker), "pas un répertoire");
}

TEST(ProgramFiles, HelpFileIsFoundInstalledElseInTheSourceTree) {
    ScratchDir dir;
    fs::create_directories(dir.path() / "bin");
    std::string fromSource = findHelpFile((dir.path() / "bin").string());
    EXPECT_EQ(fromSource, (fs::path(MISSIVA_SOURCE_DIR) / "data" / "help" / "missiva.html").string());

    fs::create_directories(dir.path() / "share" / "missiva" / "help");
    dbase::test::writeFile(dir.file("share/missiva/help/missiva.html"), "<html></html>");
    EXPECT_EQ(findHelpFile((dir.path() / "bin").string()),
              (dir.path() / "share" / "missiva" / "help" / "missiva.html").lexically_normal().string());
}

}  // namespace
}  // namespace missiva
