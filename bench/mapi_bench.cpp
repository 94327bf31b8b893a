// The mail provider's inbox on a large store: one FindNext and one ReadMail (the letter manager's step
// for each received message) in an inbox of 10 000 messages, through the entry points' C++ side.
// Target: under 2 ms for the pair.
#include "maildir_store.h"
#include "provider.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace missiva::mapi;

constexpr int inboxSize = 10000;

std::string message(int n) {
    return "From: =?utf-8?Q?H=C3=A9l=C3=A8ne_Fran=C3=A7ois?= <helene" + std::to_string(n) +
           "@exemple.fr>\r\n"
           "To: Cabinet Durand <cabinet@durand.fr>\r\n"
           "Subject: =?utf-8?Q?Re=C3=A7u_n=C2=B0" +
           std::to_string(n) +
           "?=\r\n"
           "Date: Mon, 3 Jun 2024 09:15:00 +0200\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=iso-8859-1\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
           "Ch=E8re Madame,\r\nVoici la r=E9ponse =E0 votre lettre du 12 mai au sujet du dossier.\r\n"
           "Veuillez agr=E9er nos salutations distingu=E9es.\r\n";
}

// A scratch profile whose inbox holds inboxSize messages, built once per run.
struct BigInbox {
    fs::path dir;
    BigInbox() {
        char name[] = "/tmp/missiva_mapi_bench_XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir = name;
        std::ofstream(dir / "profiles.ini")
            << "[Banc]\nname = Banc\naddress = banc@exemple.fr\nstore = " << (dir / "store").string() << "\n";
        ::setenv("MISSIVA_MAPI_PROFILES", (dir / "profiles.ini").c_str(), 1);
        MaildirStore store(dir / "store");
        for (int n = 0; n < inboxSize; ++n) store.deliverToInbox(message(n));
        // Folders changed in the last moments are listed again at each call (their time cannot be
        // trusted yet); the figures are those of an inbox at rest.
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    ~BigInbox() {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

BigInbox& inbox() {
    static BigInbox instance;
    return instance;
}

LHANDLE logon() {
    inbox();
    LHANDLE session = 0;
    if (provider::logon("", 0, &session) != SUCCESS_SUCCESS) throw std::runtime_error("logon");
    return session;
}

// Reading without marking read: every iteration finds and reads a message in the middle of the inbox.
void BM_FindNextReadMailPeek(benchmark::State& state) {
    const LHANDLE session = logon();
    char seed[72] = "";
    char id[72] = "";
    for (auto _ : state) {
        if (provider::findNext(session, nullptr, seed, 0, id) != SUCCESS_SUCCESS) {
            seed[0] = '\0';
            continue;
        }
        MapiMessage* read = nullptr;
        if (provider::readMail(session, id, MAPI_PEEK, &read) != SUCCESS_SUCCESS) {
            state.SkipWithError("readMail");
            break;
        }
        benchmark::DoNotOptimize(read->lpszNoteText);
        provider::freeBuffer(read);
        std::copy(std::begin(id), std::end(id), std::begin(seed));
    }
    state.counters["inbox"] = inboxSize;
    provider::logoff(session);
}
BENCHMARK(BM_FindNextReadMailPeek)->Unit(benchmark::kMicrosecond);

// The letter manager's walk: the next unread message, read and so marked read (moved to cur/).
void BM_FindNextUnreadReadMail(benchmark::State& state) {
    const LHANDLE session = logon();
    char seed[72] = "";
    char id[72] = "";
    for (auto _ : state) {
        if (provider::findNext(session, nullptr, seed, MAPI_UNREAD_ONLY, id) != SUCCESS_SUCCESS) {
            state.SkipWithError("inbox read to the end");
            break;
        }
        MapiMessage* read = nullptr;
        if (provider::readMail(session, id, 0, &read) != SUCCESS_SUCCESS) {
            state.SkipWithError("readMail");
            break;
        }
        benchmark::DoNotOptimize(read->lpszNoteText);
        provider::freeBuffer(read);
        std::copy(std::begin(id), std::end(id), std::begin(seed));
    }
    state.counters["inbox"] = inboxSize;
    provider::logoff(session);
}
BENCHMARK(BM_FindNextUnreadReadMail)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace

BENCHMARK_MAIN();
