#pragma once
// The glyph dictionary for text search ("zk.txt"). Plain UTF-8 text, one entry a line:
//
//     NAME <TAB> WIDTHxHEIGHT <TAB> ROW/ROW/.../ROW
//
// Each ROW is WIDTH characters, '#' for a foreground cell and '.' for background, rows top
// to bottom. NAME is one character (for runs of characters) or a whole word; it may not
// contain a tab or '|'. Several entries may share a name (variants). Blank lines and lines
// starting with '#' are ignored; a UTF-8 byte-order mark and CR line ends are accepted.
// A malformed line is skipped and reported with its line number.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orlo {

inline constexpr int kMaxGlyphSide = 256;

struct Glyph {
    std::string name;
    int width = 0;
    int height = 0;
    int words = 0;                    // 64-bit words a row
    std::vector<std::uint64_t> bits;  // height × words; bit x of a row is column x
    int foreground = 0;               // number of '#' cells

    bool at(int x, int y) const {
        return (bits[static_cast<std::size_t>(y) * words + x / 64] >> (x % 64)) & 1;
    }
    void set(int x, int y) {
        bits[static_cast<std::size_t>(y) * words + x / 64] |= std::uint64_t{1} << (x % 64);
    }
    void resize(int w, int h) {
        width = w;
        height = h;
        words = (w + 63) / 64;
        bits.assign(static_cast<std::size_t>(words) * h, 0);
    }
};

class Dictionary {
public:
    void add(Glyph glyph);
    // Every entry with this exact name (empty when there is none).
    const std::vector<const Glyph*>& lookup(std::string_view name) const;
    std::size_t size() const { return glyphs_.size(); }
    const Glyph& at(std::size_t i) const { return *glyphs_[i]; }

private:
    std::vector<std::unique_ptr<Glyph>> glyphs_;
    std::unordered_map<std::string, std::vector<const Glyph*>> byName_;
};

struct DictionaryProblem {
    int line = 0;
    std::string reason;
};

Dictionary ParseDictionary(std::string_view text, std::vector<DictionaryProblem>* problems = nullptr);

// Empty when `name` can be an entry name, else why not.
std::string CheckGlyphName(std::string_view name);

// One line of the file for `glyph`, without the line end.
std::string FormatDictionaryLine(const Glyph& glyph);

// Loads a dictionary file, logging each skipped line once ("FILE line N: reason").
// Shared per process: a file is parsed again only when its size or time changes.
// Null when the file cannot be read.
std::shared_ptr<const Dictionary> LoadDictionaryFile(const std::string& path, std::string& error);

}  // namespace orlo
