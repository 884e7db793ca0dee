// orlo-tool pictures: lists the picture files the task code uses, each marked as the console's
// template kit marks it: a real capture, a placeholder, missing or unreadable.
// The list is generated at build time from the string literals of the task sources (see
// picture_names.cmake), so it follows the code without being kept by hand.

#include "search_args.h"
#include "tool_command.h"

#include "orlo/app/picture_names.h"
#include "orlo/console/template_kit.h"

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
    const std::vector<std::string> names(TaskPictureNames().begin(), TaskPictureNames().end());
    const TemplateKit kit(folder, names);
    int counts[4] = {};
    for (const TemplateEntry& e : kit.list()) {
        ++counts[static_cast<int>(e.state)];
        static constexpr const char* kMarks[] = {"real       ", "placeholder", "MISSING    ", "UNREADABLE "};
        std::printf("%s  %s\n", kMarks[static_cast<int>(e.state)], e.name.c_str());
    }
    const int missing = counts[static_cast<int>(TemplateState::Missing)];
    const int unreadable = counts[static_cast<int>(TemplateState::Unreadable)];
    std::printf("%zu pictures, %d missing, %d unreadable, %d placeholders, %d real in %s\n", kit.names().size(),
                missing, unreadable, counts[static_cast<int>(TemplateState::Placeholder)],
                counts[static_cast<int>(TemplateState::Real)], folder.c_str());
    return missing + unreadable > 0 ? 1 : 0;
}

const RegisterToolCommand kRegister({
    "pictures",
    "[--path FOLDER]",
    "list the picture names the task code uses, each marked real (a capture), placeholder (as "
    "make-data writes it), MISSING or UNREADABLE in FOLDER (default: the program's folder); exit 1 "
    "when any is missing or unreadable",
    Pictures,
});

}  // namespace
}  // namespace orlo::tool
