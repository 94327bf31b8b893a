// Fuzz harness for the RTF reader and writer: any bytes must read without fault, and what the reader
// makes of them must survive a write and a second reading unchanged (the stored form of a letter is
// read and written again every time it is edited).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtf_reader.h"
#include "rtf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const missiva::rtf::RtfDocument document = missiva::rtf::readRtf(bytes);
    const std::string written = missiva::rtf::writeRtf(document);
    if (!missiva::rtf::looksLikeRtf(written)) std::abort();
    for (char c : written)
        if (static_cast<unsigned char>(c) >= 0x80) std::abort();
    if (!(missiva::rtf::readRtf(written) == document)) std::abort();
    return 0;
}
