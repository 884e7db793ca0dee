// orlo-tool screenshot: the whole desktop of the current display as a PNG file.

#include "orlo/app/headless_login.h"
#include "tool_command.h"

#include <cstdio>

namespace orlo::tool {
namespace {

int RunScreenshot(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: orlo-tool screenshot FILE\n");
        return 2;
    }
    std::string error;
    if (!SaveDesktopPng(args[0], error)) {
        std::fprintf(stderr, "orlo-tool screenshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

const RegisterToolCommand kScreenshot{{
    "screenshot",
    "FILE",
    "save the whole desktop of the current display ($DISPLAY) as a PNG file",
    RunScreenshot,
}};

}  // namespace
}  // namespace orlo::tool
