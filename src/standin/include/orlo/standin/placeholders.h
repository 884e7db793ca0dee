#pragma once
// Placeholder data files: a distinct, findable picture for every picture name and a glyph for
// every word that the task code searches for. Real operators replace them with captures of
// their own client; nothing may rely on a placeholder's look beyond being findable and distinct.
//
// The pictures come from vision (orlo/vision/placeholder.h), where the console's template kit
// tells them from captures. A placeholder glyph is 11 cells a character wide and 12 tall,
// about half of them set, seeded from the word.

#include "orlo/image/image.h"
#include "orlo/vision/dictionary.h"
#include "orlo/vision/placeholder.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlo::standin {

using orlo::kPlaceholderHeight;
using orlo::kPlaceholderWidth;
using orlo::PlaceholderPicture;

inline constexpr int kGlyphCellWidth = 11;  // per character
inline constexpr int kGlyphHeight = 12;

Glyph PlaceholderGlyph(std::string_view word);

// The dictionary text ("zk.txt") for the words, one entry each, in the given order.
std::string PlaceholderDictionary(std::span<const std::string> words);

struct DataFolderReport {
    int pictures = 0;                  // files written
    int kept = 0;                      // files left alone (keepExisting)
    std::vector<std::string> skipped;  // names refused, with the reason
};

struct DataFolderOptions {
    bool keepExisting = false;  // leave files that exist (e.g. real captures) as they are
};

// Writes a placeholder BMP for every picture name (sub-folders created as needed) and
// "zk.txt" for the words. Empty names are ignored; names that would leave the folder
// (absolute, "..", a drive letter) and words the dictionary cannot hold are skipped and
// listed. The files are BMP whatever a name ends with (decoders go by a file's signature).
// False with `error` when the folder or a file cannot be written.
bool WriteDataFolder(const std::filesystem::path& folder, std::span<const std::string> pictureNames,
                     std::span<const std::string> words, const DataFolderOptions& options,
                     DataFolderReport& report, std::string& error);

// The picture names of one "|"-joined list (several lists may be given), without empty
// entries or repeats (by host form), in first-seen order.
std::vector<std::string> UniquePictureNames(std::span<const std::string> lists);

}  // namespace orlo::standin
