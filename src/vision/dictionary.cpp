#include "orlo/vision/dictionary.h"

#include "orlo/base/file_read.h"
#include "orlo/base/log.h"
#include "orlo/vision/image_codec.h"

#include <charconv>
#include <map>
#include <mutex>

namespace orlo {
namespace {

bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = cp << 6 | (cc & 0x3F);
        }
        static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

bool ParseSide(std::string_view s, int& out) {
    if (s.empty() || s.size() > 3) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 1 && out <= kMaxGlyphSide;
}

// Parses one non-comment line; empty string on success, else the reason.
std::string ParseLine(std::string_view line, Glyph& g) {
    const auto tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) return "expected NAME<TAB>WxH<TAB>ROWS";
    const auto tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return "expected NAME<TAB>WxH<TAB>ROWS";
    if (line.find('\t', tab2 + 1) != std::string_view::npos) return "too many fields";
    const std::string_view name = line.substr(0, tab1);
    const std::string_view size = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string_view rows = line.substr(tab2 + 1);
    if (auto why = CheckGlyphName(name); !why.empty()) return why;
    const auto x = size.find('x');
    int w = 0, h = 0;
    if (x == std::string_view::npos || !ParseSide(size.substr(0, x), w) || !ParseSide(size.substr(x + 1), h))
        return "bad size '" + std::string(size.substr(0, 16)) + "' (WxH, 1 to 256 each)";
    if (rows.size() != static_cast<std::size_t>(w + 1) * h - 1)
        return "rows do not fit the size " + std::to_string(w) + "x" + std::to_string(h);
    g = Glyph{};
    g.name = std::string(name);
    g.resize(w, h);
    for (int y = 0; y < h; ++y) {
        for (int xx = 0; xx < w; ++xx) {
            const char c = rows[static_cast<std::size_t>(y) * (w + 1) + xx];
            if (c == '#') {
                g.set(xx, y);
                ++g.foreground;
            } else if (c != '.') {
                return "row " + std::to_string(y + 1) + " has a character other than '#' and '.'";
            }
        }
        if (y + 1 < h && rows[static_cast<std::size_t>(y) * (w + 1) + w] != '/')
            return "row " + std::to_string(y + 1) + " is not " + std::to_string(w) + " cells long";
    }
    if (g.foreground == 0) return "glyph has no foreground cell";
    return {};
}

}  // namespace

void Dictionary::add(Glyph glyph) {
    glyphs_.push_back(std::make_unique<Glyph>(std::move(glyph)));
    byName_[glyphs_.back()->name].push_back(glyphs_.back().get());
}

const std::vector<const Glyph*>& Dictionary::lookup(std::string_view name) const {
    static const std::vector<const Glyph*> kNone;
    const auto it = byName_.find(std::string(name));
    return it == byName_.end() ? kNone : it->second;
}

std::string CheckGlyphName(std::string_view name) {
    if (name.empty()) return "empty name";
    if (name.size() > 256) return "name too long";
    if (!ValidUtf8(name)) return "name is not UTF-8";
    // A line starting with '#' is a comment, and a byte-order mark at the start of the file
    // is dropped: a name starting with either would not read back.
    if (name.front() == '#' || name.substr(0, 3) == "\xEF\xBB\xBF")
        return "name starts with '#' or a byte-order mark";
    for (char c : name)
        if (c == '|' || c == '\t' || c == '\n' || c == '\r') return "name contains '|', a tab or a line end";
    return {};
}

Dictionary ParseDictionary(std::string_view text, std::vector<DictionaryProblem>* problems) {
    Dictionary dict;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        Glyph g;
        if (auto why = ParseLine(line, g); !why.empty()) {
            if (problems) problems->push_back({lineNo, std::move(why)});
            continue;
        }
        dict.add(std::move(g));
    }
    return dict;
}

std::string FormatDictionaryLine(const Glyph& g) {
    std::string out = g.name + '\t' + std::to_string(g.width) + 'x' + std::to_string(g.height) + '\t';
    for (int y = 0; y < g.height; ++y) {
        if (y) out.push_back('/');
        for (int x = 0; x < g.width; ++x) out.push_back(g.at(x, y) ? '#' : '.');
    }
    return out;
}

std::shared_ptr<const Dictionary> LoadDictionaryFile(const std::string& path, std::string& error) {
    struct Entry {
        std::int64_t size = -1, time = 0;
        std::shared_ptr<const Dictionary> dict;
    };
    static std::mutex mutex;
    static std::map<std::string, Entry> cache;

    const FileStamp st = StatRegularFile(Utf8Path(path));
    if (!st.ok()) {
        // "file missing" when it is; otherwise what is there instead (a folder, a FIFO, ...).
        error = st.fault == FileReadFault::Missing ? "file missing" : "the file " + st.reason();
        return nullptr;
    }
    const std::int64_t mtime = st.modifiedNs;
    std::lock_guard lock(mutex);
    Entry& e = cache[path];
    if (e.dict && e.size == st.size && e.time == mtime) return e.dict;

    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, error)) return nullptr;
    std::vector<DictionaryProblem> problems;
    auto dict = std::make_shared<const Dictionary>(ParseDictionary(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &problems));
    for (const auto& p : problems)
        Log(LogLevel::Warning, path + " line " + std::to_string(p.line) + ": " + p.reason + "; line skipped");
    e = Entry{static_cast<std::int64_t>(st.size), mtime, dict};
    return dict;
}

}  // namespace orlo
