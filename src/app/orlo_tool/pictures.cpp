// orlo-tool pictures: lists the picture files the task code uses and which are missing.
// The list is generated at build time from the string literals of the task sources (see
// picture_names.cmake), so it follows the code without being kept by hand.

#include "search_args.h"
#include "tool_command.h"

#include "orlo/app/picture_names.h"
#include "orlo/vision/picture_cache.h"

#include <span>

namespace orlo::tool {
namespace {

int Pictures(const std::vector<std::string>& args) {
    std::vector<std::string> p;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitOptions(args, {"--path"}, p, options, "pictures")) return 2;
    if (!p.empty()) {
        std::fprintf(stderr, "orlo-tool pictures: unexpected argument '%s'\n", p[0].c_str());
        return 2;
    }
    const std::string folder = Option(options, "--path").value_or(ProgramFolder());
    const auto names = TaskPictureNames();
    std::size_t missing = 0;
    for (const char* name : names) {
        std::error_code ec;
        const bool present = std::filesystem::is_regular_file(PicturePath(folder, name), ec);
        missing += !present;
        std::printf("%s  %s\n", present ? "ok     " : "MISSING", name);
    }
    std::printf("%zu pictures, %zu missing from %s\n", names.size(), missing, folder.c_str());
    return missing ? 1 : 0;
}

const RegisterToolCommand kRegister({
    "pictures",
    "[--path FOLDER]",
    "list the picture names the task code uses and mark those missing from FOLDER (default: the "
    "program's folder); exit 1 when any is missing",
    Pictures,
});

}  // namespace
}  // namespace orlo::tool
