// GMime helpers shared by the MIME builder and reader.
#include "gmime_support.h"

#include <mutex>

namespace missiva::mapi::gmime {

void ensureInitialised() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        // Undeclared 8-bit headers are most often UTF-8, else Western Windows text.
        static const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(g_mime_parser_options_get_default(), fallback);
    });
}

std::string unixLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string validUtf8(std::string_view bytes) {
    if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr) &&
        bytes.find('\0') == std::string_view::npos)
        return std::string(bytes);
    gsize written = 0;
    if (bytes.find('\0') == std::string_view::npos) {
        CString converted(g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "WINDOWS-1252",
                                    nullptr, &written, nullptr));
        if (converted) return std::string(converted.get(), written);
    }
    std::string out;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* validEnd = nullptr;
        g_utf8_validate(p, end - p, &validEnd);
        out.append(p, validEnd);
        p = validEnd;
        if (p < end) {
            out += *p == '\0' ? "" : "\xEF\xBF\xBD";
            ++p;
        }
    }
    return out;
}

std::string partContent(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return {};
    Ref<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}

Ref<GMimeMessage> parse(std::string_view raw) {
    ensureInitialised();
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return Ref<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

}  // namespace missiva::mapi::gmime
