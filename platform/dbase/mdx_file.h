// The production index (.MDX): a file header, a tag table, and one B-tree of keys per tag.
// Pages are read and written through a bounded cache; changed pages are written back when evicted and
// at flush. While pages in memory differ from the file, the file carries a mark saying so, which the
// next open sees: a process killed in between leaves an index that is known to be out of step and is
// rebuilt from the table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf_file.h"
#include "index_key.h"

namespace dbase {

struct TagDef {
    std::string name;        // upper case, at most 10 characters
    std::string expression;  // the key expression as dBase keeps it: here a field name
    KeyType keyType = KeyType::Character;
    uint16_t keyLength = 0;
    bool descending = false;
    bool unique = false;
};

class MdxFile {
public:
    // Opens an index. Throws Error(Io/Format/Locked) like DbfFile::open.
    static std::unique_ptr<MdxFile> open(const std::string& path, OpenMode mode);
    // Creates (replacing) an index with empty tags; `dbfBaseName` is written in the header.
    static std::unique_ptr<MdxFile> create(const std::string& path, std::string_view dbfBaseName,
                                           const std::vector<TagDef>& tags);

    ~MdxFile();
    MdxFile(const MdxFile&) = delete;
    MdxFile& operator=(const MdxFile&) = delete;

    const std::vector<TagDef>& tags() const;
    int tagIndex(std::string_view name) const;  // case-insensitive; -1 when absent

    // Whether the file was left with changes that never reached it, or by a program that kept no
    // record count for us to check; and the table record count stored at the last clean flush.
    bool outOfStep() const;
    std::optional<uint32_t> recordCountAtFlush() const;

    // Writes the out-of-step mark to the file before a change of the table reaches the disk, so that a
    // process killed between the table's write and the index's is caught at the next open. Cheap when the
    // mark is already there. insert() and remove() call it too.
    void beginChange();

    // Adds or removes the entry (key, recno) of a tag. Keys have the tag's key length.
    void insert(int tag, std::string_view key, uint32_t recno);
    void remove(int tag, std::string_view key, uint32_t recno);
    // Record number of an entry of that key other than `exceptRecno`, if any (unique checks).
    std::optional<uint32_t> findOther(int tag, std::string_view key, uint32_t exceptRecno);

    // Empties every tag and fills them again from `rows`, which calls its argument once per live record
    // with (recno, raw record). Faster than inserting one by one.
    using RowVisitor = std::function<void(uint32_t recno, const char* record)>;
    void rebuild(const std::function<void(const RowVisitor&)>& rows, const std::vector<FieldDef>& fields);

    // Writes every changed page and the header, stamping the table's record count, and clears the
    // out-of-step mark.
    void flush(uint32_t recordCount);

    // The page cache: blocks held in memory now, and its bound (kCacheBytes unless changed; tests and
    // tools may shrink it).
    static constexpr size_t kCacheBytes = size_t(16) << 20;
    size_t cachedBlocks() const;
    void setCacheLimit(size_t blocks);

    // Position in one tag, in the tag's order (descending tags give the largest key first).
    class Cursor {
    public:
        bool valid() const;
        std::string_view key() const;
        uint32_t recno() const;
        void first();
        void last();
        void next();  // past the end: valid() false
        void prev();  // before the start: valid() false
        // First entry, in the tag's order, whose key is at or after `probe` by compareProbe
        // (for a descending tag: at or before in value). Invalid when none.
        void seekNearest(std::string_view probe);
        // The entry (key, recno) itself, or the first entry after it in the tag's order.
        void seekEntry(std::string_view key, uint32_t recno);

    private:
        friend class MdxFile;
        struct State;
        std::shared_ptr<State> state_;
    };
    // A cursor stays usable after insert/remove only once repositioned with one of its seeks.
    Cursor cursor(int tag);

private:
    MdxFile() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dbase
