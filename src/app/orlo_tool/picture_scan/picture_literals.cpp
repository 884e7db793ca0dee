#include "picture_literals.h"

#include "orlo/vision/picture_cache.h"

#include <cctype>

namespace orlo::tool {
namespace {

bool IdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads an ordinary literal starting after its opening quote; returns the index after the
// closing quote.
std::size_t ReadQuoted(std::string_view s, std::size_t i, char quote, std::string* value) {
    while (i < s.size() && s[i] != quote && s[i] != '\n') {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            if (value) value->push_back(s[i]);
            ++i;
            continue;
        }
        const char e = s[i + 1];
        i += 2;
        char out = e;
        switch (e) {
            case 'n':
                out = '\n';
                break;
            case 't':
                out = '\t';
                break;
            case 'r':
                out = '\r';
                break;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7': {
                int v = e - '0';
                for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k)
                    v = v * 8 + (s[i++] - '0');
                out = static_cast<char>(v);
                break;
            }
            case 'x': {
                int v = 0;
                while (i < s.size() && HexValue(s[i]) >= 0) v = v * 16 + HexValue(s[i++]);
                out = static_cast<char>(v);
                break;
            }
            default:
                break;  // \\ \" \' \? and anything else: the character itself
        }
        if (value) value->push_back(out);
    }
    return i < s.size() ? i + 1 : i;
}

void Collect(const std::string& literal, std::vector<std::string>& names) {
    if (literal.find(".bmp") == std::string::npos) return;
    for (auto part : SplitPictureList(literal)) {
        if (part.find(".bmp") == std::string_view::npos) continue;
        std::string name = NormalizePictureName(part);
        if (!name.empty()) names.push_back(std::move(name));
    }
}

}  // namespace

std::vector<std::string> ExtractPictureNames(std::string_view s) {
    std::vector<std::string> names;
    std::string pending;     // the literal being joined with adjacent ones
    bool inLiteral = false;  // `pending` holds a literal that may continue
    std::size_t i = 0;
    auto flush = [&] {
        if (inLiteral) Collect(pending, names);
        pending.clear();
        inLiteral = false;
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const auto end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '\'') {
            // A digit separator (1'000) or a character literal.
            if (i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1])) && i + 1 < s.size() &&
                std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
                ++i;
                continue;
            }
            flush();
            i = ReadQuoted(s, i + 1, '\'', nullptr);
            continue;
        }
        if (c == '"') {
            // Prefix: the identifier characters right before the quote (u8, L, R, u8R, ...).
            std::size_t p = i;
            while (p > 0 && IdentChar(s[p - 1])) --p;
            const std::string_view prefix = s.substr(p, i - p);
            const bool raw =
                !prefix.empty() && prefix.back() == 'R' &&
                (prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR");
            std::string value;
            if (raw) {
                const auto open = s.find('(', i + 1);
                if (open == std::string_view::npos) break;
                const std::string close = ")" + std::string(s.substr(i + 1, open - i - 1)) + "\"";
                const auto end = s.find(close, open + 1);
                const auto stop = end == std::string_view::npos ? s.size() : end;
                value = std::string(s.substr(open + 1, stop - open - 1));
                i = end == std::string_view::npos ? s.size() : end + close.size();
            } else {
                i = ReadQuoted(s, i + 1, '"', &value);
            }
            pending += value;
            inLiteral = true;
            continue;
        }
        if (IdentChar(c)) {
            // An identifier right before a quote is a prefix, which does not end a literal run.
            std::size_t e = i;
            while (e < s.size() && IdentChar(s[e])) ++e;
            if (e < s.size() && s[e] == '"') {
                i = e;
                continue;
            }
            flush();
            i = e;
            continue;
        }
        flush();
        ++i;
    }
    flush();
    return names;
}

}  // namespace orlo::tool
