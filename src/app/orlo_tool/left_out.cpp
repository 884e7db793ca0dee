// The sub-commands this build leaves out, with the layer each one needs: asked for, they say
// so instead of being unknown. The build writes the table (orlo_tool_left_out.inc).

#include "tool_command.h"

#include <cstdio>

namespace orlo::tool {
namespace {

struct LeftOut {
    const char* name;
    const char* needs;
};

constexpr LeftOut kLeftOut[] = {
#include "orlo_tool_left_out.inc"
};

const bool kRegistered = [] {
    for (const LeftOut& command : kLeftOut) {
        const std::string name = command.name;
        const std::string needs = command.needs;
        RegisterToolCommand{{
            name,
            "",
            "left out of this build: it needs " + needs,
            [name, needs](const std::vector<std::string>&) {
                std::fprintf(stderr,
                             "orlo-tool %s: left out of this build: it needs %s, which this build has not\n",
                             name.c_str(), needs.c_str());
                return 2;
            },
        }};
    }
    return true;
}();

}  // namespace
}  // namespace orlo::tool
