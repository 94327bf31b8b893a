// Surroundings of the benchmarks: counts, cache directory, /proc figures, running helpers.
#include "bench_env.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace bench {

uint32_t countFromEnv(const char* name, uint32_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    if (errno || *end || value == 0 || value > 100'000'000UL) {
        std::fprintf(stderr, "%s=%s : il faut un nombre entier positif (au plus 100 000 000)\n", name, text);
        std::exit(2);
    }
    return uint32_t(value);
}

uint32_t addressRows() {
    return countFromEnv("MISSIVA_BENCH_ROWS", 100'000);
}
uint32_t pythonRows() {
    return countFromEnv("MISSIVA_BENCH_PYTHON_ROWS", 5'000);
}
uint32_t letterRows() {
    return countFromEnv("MISSIVA_BENCH_LETTERS", 1'000'000);
}

std::string cacheDir() {
    const char* env = std::getenv("MISSIVA_BENCH_CACHE");
    std::string dir = env && *env ? env : MISSIVA_BENCH_CACHE;
    fs::create_directories(dir);
    return dir;
}

std::string freshDir(const std::string& name) {
    fs::path dir = fs::path(cacheDir()) / "scratch" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::string sourceDir() {
    return MISSIVA_BENCH_SOURCE_DIR;
}

uint64_t procStatusKb(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(name);
    while (std::getline(in, line))
        if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':')
            return std::strtoull(line.c_str() + n + 1, nullptr, 10);
    return 0;
}

bool resetPeakRss() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

int runProgram(const std::vector<std::string>& argv, std::string* output) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("lancement de " + argv[0] + " impossible : " + std::strerror(rc));
    }
    char buf[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0 && output) output->append(buf, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace bench
