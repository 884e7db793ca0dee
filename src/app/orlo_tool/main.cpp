// orlo-tool: Orlo's command line for operators and developers.

#include "tool_command.h"

#include "orlo/base/system.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace orlo::tool {

std::vector<ToolCommand>& Registry() {
    static std::vector<ToolCommand> commands;
    return commands;
}

namespace {

void PrintHelp(std::FILE* out) {
    auto commands = Registry();
    std::sort(commands.begin(), commands.end(), [](auto& a, auto& b) { return a.name < b.name; });
    std::fprintf(out, "usage: orlo-tool COMMAND [ARGS]\n\ncommands:\n");
    for (auto& c : commands)
        std::fprintf(out, "  %s %s\n      %s\n", c.name.c_str(), c.usage.c_str(), c.summary.c_str());
}

}  // namespace
}  // namespace orlo::tool

int main(int argc, char** argv) {
    orlo::LimitAllocatorArenas();
    using namespace orlo::tool;
    if (argc < 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        PrintHelp(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string_view name = argv[1];
    for (auto& command : Registry()) {
        if (command.name != name) continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            std::printf("usage: orlo-tool %s %s\n%s\n", command.name.c_str(), command.usage.c_str(),
                        command.summary.c_str());
            return 0;
        }
        return command.run(args);
    }
    std::fprintf(stderr, "orlo-tool: unknown command '%.*s' (see orlo-tool --help)\n",
                 static_cast<int>(name.size()), name.data());
    return 2;
}
