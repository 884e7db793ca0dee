// orlo-tool findpic: runs the engine's picture search on a screenshot.

#include "search_args.h"
#include "tool_command.h"

#include "orlo/automation/still_image.h"
#include "orlo/engine/engine_automation.h"

namespace orlo::tool {
namespace {

constexpr const char* kName = "findpic";

int FindPic(const std::vector<std::string>& args) {
    std::vector<std::string> p;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitOptions(args, {"--path"}, p, options, kName)) return 2;
    if (p.size() != 9) {
        std::fprintf(stderr,
                     "orlo-tool findpic: expected 9 arguments, got %zu (see orlo-tool findpic --help)\n",
                     p.size());
        return 2;
    }
    int r[4];
    if (!ParseRegion(p, 1, r, kName)) return 2;
    if (!ParseDeltaColor(p[6])) {
        std::fprintf(stderr, "orlo-tool findpic: DELTA must be six hexadecimal digits rrggbb, not '%s'\n",
                     p[6].c_str());
        return 2;
    }
    const auto sim = ParseDouble(p[7]);
    if (!sim) {
        std::fprintf(stderr, "orlo-tool findpic: SIM must be a number, not '%s'\n", p[7].c_str());
        return 2;
    }
    const auto dir = ParseInt(p[8]);
    if (!dir || *dir < 0 || *dir > 3) {
        std::fprintf(stderr, "orlo-tool findpic: DIR must be 0, 1, 2 or 3, not '%s'\n", p[8].c_str());
        return 2;
    }
    const std::string folder = Option(options, "--path").value_or(ProgramFolder());
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "orlo-tool findpic: picture folder '%s' does not exist\n", folder.c_str());
        return 2;
    }
    Image screen;
    if (!LoadScreen(p[0], screen, kName)) return 2;

    StillImageWindows windows(std::move(screen));
    EngineAutomation engine(&windows);
    engine.SetPath(folder);
    std::printf("%s\n", engine.FindPicE(r[0], r[1], r[2], r[3], p[5], p[6], *sim, *dir).c_str());
    return 0;
}

const RegisterToolCommand kRegister({
    kName,
    "SCREEN X1 Y1 X2 Y2 PICLIST DELTA SIM DIR [--path FOLDER]",
    "print the FindPicE result (index|x|y or -1|-1|-1) of a picture search on the image SCREEN; "
    "names relative to FOLDER (default: the program's folder); exit 2 on bad input",
    FindPic,
});

}  // namespace
}  // namespace orlo::tool
