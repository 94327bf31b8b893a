// One exchange downloading 1 000 messages of 20 KB from the loopback IMAP server (Dovecot, started by
// the tests' fixture): the messages are put straight into the server's Maildir, then every iteration
// downloads all of them into a fresh store. Target: under 3 s.
#include "exchange.h"
#include "mail_servers_support.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <memory>

namespace {

using missiva::mapi::ExchangeReport;
using missiva::mapi::MaildirStore;
using missiva::mapi::Profile;
using missiva::mapi::testing::Incoming;
using missiva::mapi::testing::MailSecurity;
using missiva::mapi::testing::MailServers;
using missiva::mapi::testing::MailUser;

constexpr int kMessages = 1000;
constexpr std::size_t kMessageSize = 20 * 1024;

std::string message(int n) {
    std::string raw =
        "From: Cabinet Durand <cabinet@durand.fr>\r\nTo: bench@missiva.test\r\n"
        "Subject: Courrier n° " +
        std::to_string(n) + "\r\nMessage-ID: <bench-" + std::to_string(n) +
        "@durand.fr>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    while (raw.size() < kMessageSize)
        raw += "Madame, Monsieur, nous accusons réception de votre courrier du 12 et y répondons.\r\n";
    return raw;
}

void BM_SyncThousandMessagesFromImap(benchmark::State& state) {
    if (std::string missing = MailServers::missingPrograms(); !missing.empty()) {
        state.SkipWithError(("missing: " + missing).c_str());
        return;
    }
    MailServers servers(MailSecurity::Clear, 1);
    const MailUser& user = servers.freshUser();
    for (int n = 0; n < kMessages; ++n) servers.putIntoServerInbox(user, message(n), n);
    const std::filesystem::path stores = servers.folder() / "client";
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Profile profile = servers.profileFor(user, Incoming::Imap, stores / std::to_string(round++));
        auto store = std::make_unique<MaildirStore>(profile.store);
        state.ResumeTiming();
        ExchangeReport report = missiva::mapi::exchangeMail(profile, *store);
        if (report.received.size() != static_cast<std::size_t>(kMessages)) {
            state.SkipWithError("not every message was downloaded");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kMessages * static_cast<int64_t>(kMessageSize));
    state.counters["messages"] = kMessages;
}
BENCHMARK(BM_SyncThousandMessagesFromImap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
