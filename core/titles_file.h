// The list of titles offered by the title box of an address (titre.txt).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace missiva {

// The titles of a titre.txt, or nothing when the file is missing, unreadable or too large to be ours.
std::optional<std::vector<std::string>> read_titles(const std::filesystem::path& path);

// Replaces the file with the list. Throws IniError, with nothing written, for a title that Windows-1252
// cannot hold or that holds a line break, or when the file cannot be written.
void write_titles(const std::filesystem::path& path, const std::vector<std::string>& titles);

// The Windows-1252 bytes that write_titles writes; throws as it does. Lets a caller check a list before
// writing anything else.
std::string encode_titles(const std::vector<std::string>& titles);

}  // namespace missiva
