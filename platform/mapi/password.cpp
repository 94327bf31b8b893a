// Passwords from a command run without a shell, or from the desktop keyring.
#include "password.h"

#include "exchange.h"
#include "mail_connection.h"
#include "mapi_error.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace missiva::mapi {
namespace {

// The output read from a password command: enough for any password, bounded against a runaway one.
constexpr std::size_t kMaxOutput = 64 * 1024;

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// Without a session bus, GLib would try to start one (dbus-launch), leaving a daemon behind.
bool sessionBusReachable() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            std::size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos)
                throw MapiError(MAPI_E_LOGON_FAILURE, "password_command has an unclosed single quote");
            word.append(line.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                if (line[j] == '\\' && j + 1 < line.size() &&
                    std::string_view("\"\\$`").find(line[j + 1]) != std::string_view::npos)
                    ++j;
                word += line[j];
            }
            if (j >= line.size())
                throw MapiError(MAPI_E_LOGON_FAILURE, "password_command has an unclosed double quote");
            i = j;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::string runPasswordCommand(std::string_view commandLine) {
    std::vector<std::string> words = splitCommandLine(commandLine);
    if (words.empty()) throw MapiError(MAPI_E_LOGON_FAILURE, "password_command is empty");
    const std::string& program = words.front();
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw MapiError(MAPI_E_LOGON_FAILURE, "cannot run password_command \"" + program + "\"");
    Fd readEnd{pipeEnds[0]};
    Fd writeEnd{pipeEnds[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, STDOUT_FILENO);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(writeEnd.fd);
    writeEnd.fd = -1;
    if (spawned != 0)
        throw MapiError(MAPI_E_LOGON_FAILURE, "cannot run password_command \"" + program + "\"");

    std::string output;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(readEnd.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output.size() < kMaxOutput) output.append(chunk, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw MapiError(MAPI_E_LOGON_FAILURE, "password_command \"" + program + "\" failed");
    std::string line = output.substr(0, output.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<std::string> keyringPassword(const std::string& profile, const std::string& user,
                                           const std::string& server) {
    if (!sessionBusReachable()) return std::nullopt;
    static const SecretSchema schema = {"org.missiva.Mail",
                                        SECRET_SCHEMA_NONE,
                                        {{"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&schema, nullptr, &error, "profile", profile.c_str(), "user",
                                                user.c_str(), "server", server.c_str(), nullptr);
    if (error) {
        // No keyring service, a locked keyring the person declined to open: no password.
        g_error_free(error);
        return std::nullopt;
    }
    if (!secret) return std::nullopt;
    std::string password(secret);
    secret_password_free(secret);
    return password;
}

std::optional<std::string> profilePassword(const Profile& profile) {
    if (!profile.password_command.empty()) return runPasswordCommand(profile.password_command);
    std::string server;
    try {
        server = parseServerUrl(profile.incoming.empty() ? profile.smtp : profile.incoming,
                                "imap imaps pop3 pop3s smtp smtps")
                     .host;
    } catch (const MapiError&) {
        server = profile.incoming;
    }
    return keyringPassword(profile.section, profile.user, server);
}

}  // namespace missiva::mapi
