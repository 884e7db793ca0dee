#include "orlo/standin/placeholders.h"

#include "orlo/base/file_read.h"

#include "orlo/standin/client_state.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture_cache.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <system_error>

namespace orlo::standin {
namespace {

constexpr std::uint64_t kGlyphSalt = 0x6f726c6f2d676c79ull;  // "orlo-gly"

// Why a picture name cannot become a file inside the data folder; empty when it can.
std::string RefuseName(std::string_view name) {
    if (name.front() == '/' || name.front() == '\\') return "absolute path";
    if (name.size() >= 2 && name[1] == ':') return "drive letter";
    const std::string host = NormalizePictureName(name);
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('/', start), host.size());
        const std::string_view part = std::string_view(host).substr(start, end - start);
        if (part == "." || part == "..") return "leaves the data folder";
        start = end + 1;
    }
    if (host.empty() || host.back() == '/') return "no file name";
    return {};
}

}  // namespace

Glyph PlaceholderGlyph(std::string_view word) {
    const int chars = std::clamp(static_cast<int>(Utf8Length(word)), 1, kMaxGlyphSide / kGlyphCellWidth);
    Glyph g;
    g.name = std::string(word);
    g.resize(chars * kGlyphCellWidth, kGlyphHeight);
    PlaceholderBits rng(word, kGlyphSalt);
    std::uint64_t bits = 0;
    int left = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            if (left == 0) {
                bits = rng.next();
                left = 64;
            }
            if (bits & 1u) g.set(x, y);
            bits >>= 1;
            --left;
        }
    // Every edge row and column holds a foreground cell, so the glyph is its own bounding box.
    auto rowEmpty = [&](int y) {
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y)) return false;
        return true;
    };
    auto colEmpty = [&](int x) {
        for (int y = 0; y < g.height; ++y)
            if (g.at(x, y)) return false;
        return true;
    };
    for (int y : {0, g.height - 1})
        if (rowEmpty(y)) g.set(g.width / 2, y);
    for (int x : {0, g.width - 1})
        if (colEmpty(x)) g.set(x, g.height / 2);
    g.foreground = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) g.foreground += g.at(x, y) ? 1 : 0;
    return g;
}

std::string PlaceholderDictionary(std::span<const std::string> words) {
    std::string text =
        "# Placeholder glyphs written by \"orlo-tool make-data\": one entry per word the tasks search for.\n"
        "# Replace them with glyphs taken from captures of the real client (orlo-tool can cut them).\n";
    for (const auto& w : words) {
        text += FormatDictionaryLine(PlaceholderGlyph(w));
        text += '\n';
    }
    return text;
}

std::vector<std::string> UniquePictureNames(std::span<const std::string> lists) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& list : lists)
        for (std::string_view name : SplitPictureList(list)) {
            if (name.empty()) continue;
            if (seen.insert(NormalizePictureName(name)).second) out.emplace_back(name);
        }
    return out;
}

bool WriteDataFolder(const std::filesystem::path& folder, std::span<const std::string> pictureNames,
                     std::span<const std::string> words, const DataFolderOptions& options,
                     DataFolderReport& report, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + Utf8Text(folder) + ": " + ec.message();
        return false;
    }
    for (const std::string& name : UniquePictureNames(pictureNames)) {
        if (const std::string why = RefuseName(name); !why.empty()) {
            report.skipped.push_back(name + ": " + why);
            continue;
        }
        // Picture names are UTF-8 (Chinese): the path is made from them as such on every platform.
        const fs::path path = Utf8Path(PicturePath(Utf8Text(folder), name));
        if (options.keepExisting && fs::exists(path, ec)) {
            ++report.kept;
            continue;
        }
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            error = "cannot create " + Utf8Text(path.parent_path()) + ": " + ec.message();
            return false;
        }
        if (!SaveBmp(Utf8Text(path), PlaceholderPicture(name), error)) return false;
        ++report.pictures;
    }

    std::vector<std::string> goodWords;
    std::set<std::string> seen;
    for (const std::string& w : words) {
        if (const std::string why = CheckGlyphName(w); !why.empty()) {
            report.skipped.push_back("word \"" + w + "\": " + why);
            continue;
        }
        if (seen.insert(w).second) goodWords.push_back(w);
    }
    const fs::path dict = folder / "zk.txt";
    if (options.keepExisting && fs::exists(dict, ec)) {
        ++report.kept;
        return true;
    }
    std::ofstream out(dict, std::ios::binary | std::ios::trunc);
    out << PlaceholderDictionary(goodWords);
    out.close();
    if (!out) {
        error = "cannot write " + dict.string();
        return false;
    }
    return true;
}

}  // namespace orlo::standin
