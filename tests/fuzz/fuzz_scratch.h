// A scratch file for the harnesses that read their input as a file: one per process, removed at exit,
// rewritten for each input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline const std::string& scratchPath() {
    static const std::string path = [] {
        char name[] = "/tmp/missiva_fuzz_XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) abort();
        close(fd);
        std::atexit([] { unlink(scratchPath().c_str()); });
        return std::string(name);
    }();
    return path;
}

inline void writeInput(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

}  // namespace fuzz
