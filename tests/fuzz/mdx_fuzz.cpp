// Fuzz harness of the .MDX reader and writer: arbitrary bytes opened as an index, every tag walked
// both ways, a few seeks, inserts and removals, and a flush. Only dbase::Error may come out; every walk
// is capped, so that a tree damaged into a maze still ends quickly.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "error.h"
#include "mdx_file.h"

namespace {

constexpr int kMaxSteps = 3000;

std::string scratchFile() {
    char name[] = "/tmp/mdx-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) abort();
    close(fd);
    return name;
}

void exercise(const std::string& path) {
    auto index = dbase::MdxFile::open(path, dbase::OpenMode::Exclusive);
    index->setCacheLimit(32);
    for (size_t t = 0; t < index->tags().size(); ++t) {
        const dbase::TagDef& def = index->tags()[t];
        auto c = index->cursor(int(t));
        int steps = 0;
        std::string someKey(def.keyLength, 'M');
        for (c.first(); c.valid() && steps < kMaxSteps; c.next(), ++steps)
            if (steps == 3) someKey.assign(c.key());
        for (c.last(); c.valid() && steps < 2 * kMaxSteps; c.prev()) ++steps;
        c.seekNearest(someKey.substr(0, someKey.size() / 2));
        c.seekEntry(someKey, 1);
        if (c.valid()) c.next();
        for (uint32_t r = 1; r <= 40; ++r) {
            std::string key = someKey;
            key[r % key.size()] = char('A' + r % 26);
            index->insert(int(t), key, r);
            if (r % 3 == 0) index->remove(int(t), key, r);
        }
        index->findOther(int(t), someKey, 0);
    }
    index->flush(7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = scratchFile();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
    try {
        exercise(path);
    } catch (const dbase::Error&) {
        // A damaged file must give an error, and nothing worse.
    }
    return 0;
}
