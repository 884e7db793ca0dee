// orlo-tool dict-add: cuts a glyph out of a screenshot and appends it to a dictionary.

#include "search_args.h"
#include "tool_command.h"

#include "orlo/base/file_read.h"
#include "orlo/vision/dictionary.h"
#include "orlo/vision/text_search.h"

#include <fstream>

namespace orlo::tool {
namespace {

constexpr const char* kName = "dict-add";

int DictAdd(const std::vector<std::string>& args) {
    std::vector<std::string> p;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitOptions(args, {"--dict", "--name"}, p, options, kName)) return 2;
    const auto dict = Option(options, "--dict");
    const auto name = Option(options, "--name");
    if (p.size() != 6 || !dict || !name) {
        std::fprintf(stderr,
                     "orlo-tool dict-add: expected --dict FILE --name NAME and 6 arguments "
                     "(see orlo-tool dict-add --help)\n");
        return 2;
    }
    if (const auto why = CheckGlyphName(*name); !why.empty()) {
        std::fprintf(stderr, "orlo-tool dict-add: bad NAME: %s\n", why.c_str());
        return 2;
    }
    int r[4];
    if (!ParseRegion(p, 1, r, kName)) return 2;
    const auto colours = ParseTextColours(p[5]);
    if (!colours) {
        std::fprintf(stderr, "orlo-tool dict-add: COLOURS must be rrggbb-rrggbb joined by '|', not '%s'\n",
                     p[5].c_str());
        return 2;
    }
    Image screen;
    if (!LoadScreen(p[0], screen, kName)) return 2;

    const auto glyph = GlyphFromRegion(screen, {r[0], r[1], r[2], r[3]}, *colours, *name);
    if (!glyph) {
        std::fprintf(stderr, "orlo-tool dict-add: no pixel of those colours in the region\n");
        return 1;
    }
    if (glyph->width > kMaxGlyphSide || glyph->height > kMaxGlyphSide) {
        std::fprintf(stderr, "orlo-tool dict-add: the foreground is %dx%d, larger than %dx%d\n", glyph->width,
                     glyph->height, kMaxGlyphSide, kMaxGlyphSide);
        return 2;
    }
    // Append, starting a new line if the file does not end with one. A missing file is
    // created; a folder or FIFO at the path is refused rather than waited on.
    const FileRead existing = ReadRegularFile(*dict);
    if (!existing.ok() && existing.fault != FileReadFault::Missing) {
        std::fprintf(stderr, "orlo-tool dict-add: dictionary '%s' %s\n", dict->c_str(),
                     existing.reason().c_str());
        return 2;
    }
    const bool needNewline = !existing.bytes.empty() && existing.bytes.back() != '\n';
    std::ofstream out(*dict, std::ios::binary | std::ios::app);
    if (needNewline) out << '\n';
    out << FormatDictionaryLine(*glyph) << '\n';
    out.flush();
    if (!out) {
        std::fprintf(stderr, "orlo-tool dict-add: cannot write '%s'\n", dict->c_str());
        return 1;
    }
    std::printf("added %s (%dx%d) to %s\n", name->c_str(), glyph->width, glyph->height, dict->c_str());
    return 0;
}

const RegisterToolCommand kRegister({
    kName,
    "--dict FILE --name NAME SCREEN X1 Y1 X2 Y2 COLOURS",
    "cut the COLOURS foreground of a region of the image SCREEN and append it to the dictionary "
    "FILE as entry NAME",
    DictAdd,
});

}  // namespace
}  // namespace orlo::tool
