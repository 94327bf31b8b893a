// The INI-style settings file, read and written with the behaviour of the Windows private-profile
// functions that the program's settings rely on: names matched without regard to case, the first of two
// identical keys wins, a missing file, section or key gives the default, every write reaches the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace missiva {

// A write of the settings files (missiva.ini, titre.txt) that cannot be done; the text is French and
// names the file or the key at fault, so that a window can show it unchanged.
class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One key to write: a batch of them reaches the file in one replacement, applied in order.
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;  // UTF-8
};

// Converts a UTF-8 text to Windows-1252 or throws an IniError naming `what` (e.g. "Proprietaire/nom")
// and the character that the code page cannot hold.
std::string toCp1252OrThrow(std::string_view what, std::string_view utf8);

// Replaces `path` by a file holding `bytes`: written beside it, flushed to the disk and renamed over it,
// so that a crash leaves the old file or the new one, never a part. Creates the missing folders. Keeps
// the permissions of the file it replaces; a new file is readable by its owner only.
void replaceFileAtomically(const std::filesystem::path& path, const std::string& bytes);

enum class FileRead { Missing, Read, NotAFile, Unreadable, TooLarge };

// Reads a whole settings file of at most IniFile::kMaxFileSize bytes; `bytes` is left empty unless the
// result is Read.
FileRead readBoundedFile(const std::filesystem::path& path, std::string& bytes);

class IniFile {
public:
    // A file larger than this is not ours: reads give their defaults and writes are refused, so that
    // nothing is lost by rewriting it.
    static constexpr std::uintmax_t kMaxFileSize = 4u << 20;

    explicit IniFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // Values are UTF-8 in and out. A name that Windows-1252 cannot hold cannot be in the file: its
    // reads give the default.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal with an optional minus sign; anything else (empty, "12abc", out of range) gives the default.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // True when the integer value is not 0.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // Whether the key is present (with any value, even empty).
    bool hasKey(std::string_view section, std::string_view key) const;

    // Each write replaces the file at once (temporary file in the same folder, renamed over it). An
    // existing key keeps its place; a new key ends its section; a new section ends the file. Throws
    // IniError, with nothing written, for a value or name that Windows-1252 cannot hold, a line break
    // in a value, a malformed name, an oversized or unreadable existing file, or a failed write.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    // All entries or none.
    void write(std::span<const IniEntry> entries);

private:
    std::filesystem::path path_;
};

}  // namespace missiva
