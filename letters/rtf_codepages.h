// Code pages of RTF font charsets beyond Windows-1252, for the RTF reader.
#pragma once

#include <array>

namespace missiva::rtf {

// The upper half (bytes 0x80..0xFF) of a Windows code page we know (1250, 1251, 1253, 1254, 1257),
// or null.
const std::array<char16_t, 128>* codePageTable(int codePage);

// The Windows code page of an RTF \fcharset (238 Central European, 204 Cyrillic, 161 Greek,
// 162 Turkish, 186 Baltic), 0 for the others (ANSI, symbol, and charsets read as ANSI).
int codePageOfCharset(int charset);

}  // namespace missiva::rtf
