#pragma once
// orlo-tool sub-commands register themselves here: one file per sub-command, each with
// a static ToolCommand registration.

#include <functional>
#include <string>
#include <vector>

namespace orlo::tool {

// Exit codes: 0 success, 2 bad arguments or unreadable input, 1 anything else.
struct ToolCommand {
    std::string name;
    std::string usage;    // one line: the arguments after the name
    std::string summary;  // one line: what it does
    std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<ToolCommand>& Registry();

struct RegisterToolCommand {
    explicit RegisterToolCommand(ToolCommand command) { Registry().push_back(std::move(command)); }
};

}  // namespace orlo::tool
