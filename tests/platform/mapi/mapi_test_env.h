// A scratch mail set-up for the provider's tests: a profiles file in a scratch folder named by
// MISSIVA_MAPI_PROFILES, stores under the same folder, and helpers to drop real-looking messages into
// an inbox.
#pragma once

#include "maildir_store.h"
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace missiva::mapi::test {

class MailEnv {
public:
    // Two profiles: "Bureau" (the first) and "Maison", no servers (nothing here talks to the network).
    MailEnv() {
        profiles_ = scratch_.path() / "mapi-profiles.ini";
        writeProfiles(
            "[Bureau]\n"
            "name = Cabinet Durand\n"
            "address = cabinet@durand.fr\n"
            "store = " +
            (scratch_.path() / "bureau").string() +
            "\n"
            "\n[Maison]\n"
            "name = Jeanne Durand\n"
            "address = jeanne@durand.fr\n"
            "store = " +
            (scratch_.path() / "maison").string() + "\n");
        const char* previous = std::getenv("MISSIVA_MAPI_PROFILES");
        hadPrevious_ = previous != nullptr;
        if (previous) previous_ = previous;
        ::setenv("MISSIVA_MAPI_PROFILES", profiles_.c_str(), 1);
    }
    ~MailEnv() {
        if (hadPrevious_)
            ::setenv("MISSIVA_MAPI_PROFILES", previous_.c_str(), 1);
        else
            ::unsetenv("MISSIVA_MAPI_PROFILES");
    }
    MailEnv(const MailEnv&) = delete;
    MailEnv& operator=(const MailEnv&) = delete;

    void writeProfiles(const std::string& text) { dbase::test::writeFile(profiles_.string(), text); }
    const std::filesystem::path& dir() const { return scratch_.path(); }
    std::filesystem::path bureauStore() const { return scratch_.path() / "bureau"; }

private:
    dbase::test::ScratchDir scratch_;
    std::filesystem::path profiles_;
    bool hadPrevious_ = false;
    std::string previous_;
};

// Real-looking messages, as servers deliver them (CR LF line ends).
inline std::string crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace missiva::mapi::test
