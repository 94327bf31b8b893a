// The text of an HTML body, for messages that come without a plain-text form: markup dropped, entities
// decoded, block elements turned into line breaks, runs of blanks folded as a browser folds them.
#include "mime.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace missiva::mapi {
namespace {

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

struct NamedEntity {
    std::string_view name;
    std::uint32_t code;
};
constexpr NamedEntity entities[] = {
    {"amp", '&'},       {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},     {"eacute", 0xE9},  {"egrave", 0xE8},  {"ecirc", 0xEA},   {"euml", 0xEB},
    {"agrave", 0xE0},   {"acirc", 0xE2},   {"auml", 0xE4},    {"ccedil", 0xE7},  {"icirc", 0xEE},
    {"iuml", 0xEF},     {"ocirc", 0xF4},   {"ouml", 0xF6},    {"ugrave", 0xF9},  {"ucirc", 0xFB},
    {"uuml", 0xFC},     {"yuml", 0xFF},    {"Eacute", 0xC9},  {"Egrave", 0xC8},  {"Ecirc", 0xCA},
    {"Agrave", 0xC0},   {"Acirc", 0xC2},   {"Ccedil", 0xC7},  {"Icirc", 0xCE},   {"Ocirc", 0xD4},
    {"Ucirc", 0xDB},    {"oelig", 0x153},  {"OElig", 0x152},  {"aelig", 0xE6},   {"laquo", 0xAB},
    {"raquo", 0xBB},    {"euro", 0x20AC},  {"copy", 0xA9},    {"reg", 0xAE},     {"deg", 0xB0},
    {"hellip", 0x2026}, {"rsquo", 0x2019}, {"lsquo", 0x2018}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
    {"ndash", 0x2013},  {"mdash", 0x2014}, {"middot", 0xB7},  {"sect", 0xA7},    {"times", 0xD7},
    {"bull", 0x2022},   {"shy", 0xAD},     {"iexcl", 0xA1},   {"pound", 0xA3},   {"frac12", 0xBD}};

// Decodes the entity at text[at] == '&'; returns how many bytes it used (0: not an entity).
size_t decodeEntity(std::string_view text, size_t at, std::string& out) {
    const size_t semicolon = text.find(';', at);
    if (semicolon == std::string_view::npos || semicolon - at > 12) return 0;
    const std::string_view name = text.substr(at + 1, semicolon - at - 1);
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 7) return 0;
        std::uint32_t code = 0;
        for (const char c : digits) {
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(c))
                                  ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                  : -1;
            if (digit < 0) return 0;
            code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        }
        appendUtf8(out, code);
        return semicolon - at + 1;
    }
    for (const NamedEntity& entity : entities)
        if (entity.name == name) {
            appendUtf8(out, entity.code);
            return semicolon - at + 1;
        }
    return 0;
}

std::string lowerName(std::string_view tag) {
    size_t start = tag.starts_with('/') ? 1 : 0;
    size_t end = start;
    while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end]))) ++end;
    std::string name(tag.substr(start, end - start));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

bool breaksLine(const std::string& name) {
    static constexpr std::string_view blocks[] = {"br", "p",     "div",        "tr", "li",  "h1",
                                                  "h2", "h3",    "h4",         "h5", "h6",  "ul",
                                                  "ol", "table", "blockquote", "hr", "pre", "title"};
    return std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks);
}

}  // namespace

std::string htmlToText(std::string_view html) {
    std::string out;
    bool pendingSpace = false;
    size_t i = 0;
    const auto newline = [&] {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
        pendingSpace = false;
    };
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            if (html.substr(i, 4) == "<!--") {
                const size_t end = html.find("-->", i + 4);
                i = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            const size_t end = html.find('>', i + 1);
            if (end == std::string_view::npos) break;  // a tag cut off at the end of the document
            const std::string_view tag = html.substr(i + 1, end - i - 1);
            const std::string name = lowerName(tag);
            i = end + 1;
            if (!tag.starts_with('/') && (name == "script" || name == "style" || name == "head")) {
                // Their content is not text; skip to the closing tag, whatever its case.
                const std::string closing = "</" + name;
                size_t at = i;
                while (at < html.size()) {
                    const size_t next = html.find("</", at);
                    if (next == std::string_view::npos) {
                        at = html.size();
                        break;
                    }
                    if (lowerName(html.substr(next + 1, closing.size())) == name) {
                        const size_t close = html.find('>', next);
                        at = close == std::string_view::npos ? html.size() : close + 1;
                        break;
                    }
                    at = next + 2;
                }
                i = at;
                continue;
            }
            if (breaksLine(name))
                newline();
            else if (name == "td" || name == "th")
                pendingSpace = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            pendingSpace = true;
            ++i;
            continue;
        }
        if (pendingSpace && !out.empty() && out.back() != '\n') out += ' ';
        pendingSpace = false;
        if (c == '&') {
            if (const size_t used = decodeEntity(html, i, out)) {
                i += used;
                continue;
            }
        }
        out += c;
        ++i;
    }
    // At most one blank line in a row, none at the ends; non-breaking spaces become plain ones.
    std::string text;
    size_t newlines = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        if (out[k] == '\n') {
            ++newlines;
            continue;
        }
        if (!text.empty()) text.append(std::min<size_t>(newlines, 2), '\n');
        newlines = 0;
        if (out.compare(k, 2, "\xC2\xA0") == 0) {
            text += ' ';
            ++k;
            continue;
        }
        text += out[k];
    }
    return text;
}

}  // namespace missiva::mapi
