// orlo-tool findstr: runs the engine's text search on a screenshot.

#include "search_args.h"
#include "tool_command.h"

#include "orlo/automation/still_image.h"
#include "orlo/engine/engine_automation.h"
#include "orlo/vision/text_search.h"

namespace orlo::tool {
namespace {

constexpr const char* kName = "findstr";

int FindStr(const std::vector<std::string>& args) {
    std::vector<std::string> p;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitOptions(args, {"--dict"}, p, options, kName)) return 2;
    const auto dict = Option(options, "--dict");
    if (p.size() != 8 || !dict) {
        std::fprintf(
            stderr,
            "orlo-tool findstr: expected 8 arguments and --dict FILE (see orlo-tool findstr --help)\n");
        return 2;
    }
    int r[4];
    if (!ParseRegion(p, 1, r, kName)) return 2;
    if (!ParseTextColours(p[6])) {
        std::fprintf(stderr, "orlo-tool findstr: COLOURS must be rrggbb-rrggbb joined by '|', not '%s'\n",
                     p[6].c_str());
        return 2;
    }
    const auto sim = ParseDouble(p[7]);
    if (!sim) {
        std::fprintf(stderr, "orlo-tool findstr: SIM must be a number, not '%s'\n", p[7].c_str());
        return 2;
    }
    Image screen;
    if (!LoadScreen(p[0], screen, kName)) return 2;

    StillImageWindows windows(std::move(screen));
    EngineAutomation engine(&windows);
    std::error_code ec;
    if (!engine.SetDict(0, std::filesystem::absolute(*dict, ec).string())) {
        std::fprintf(stderr, "orlo-tool findstr: cannot read dictionary '%s'\n", dict->c_str());
        return 2;
    }
    std::printf("%s\n", engine.FindStrE(r[0], r[1], r[2], r[3], p[5], p[6], *sim).c_str());
    return 0;
}

const RegisterToolCommand kRegister({
    kName,
    "SCREEN X1 Y1 X2 Y2 TEXT COLOURS SIM --dict FILE",
    "print the FindStrE result (index|x|y or -1|-1|-1) of a text search on the image SCREEN "
    "with the glyph dictionary FILE; exit 2 on bad input",
    FindStr,
});

}  // namespace
}  // namespace orlo::tool
