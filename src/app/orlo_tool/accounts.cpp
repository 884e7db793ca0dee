// orlo-tool accounts FILE [--mask]: the rows an account import of FILE would create.

#include "tool_command.h"

#include "orlo/core/account_import.h"

#include <cstdio>
#include <string>

namespace orlo::tool {
namespace {

int RunAccounts(const std::vector<std::string>& args) {
    std::string file;
    bool mask = false;
    for (const auto& arg : args) {
        if (arg == "--mask") {
            mask = true;
        } else if (file.empty() && !arg.starts_with("--")) {
            file = arg;
        } else {
            std::fprintf(stderr, "usage: orlo-tool accounts FILE [--mask]\n");
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: orlo-tool accounts FILE [--mask]\n");
        return 2;
    }
    const AccountImport import = ReadAccountFile(file, mask);
    if (import.fault == AccountImport::Fault::Unreadable) {
        std::fprintf(stderr, "orlo-tool accounts: %s %s\n", file.c_str(), import.readReason.c_str());
        return 2;
    }
    if (!import.ok()) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), import.message().c_str());
        return 2;
    }
    for (const auto& cells : import.rows) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
        std::printf("%s\n", line.c_str());
    }
    std::printf("%zu rows\n", import.rows.size());
    if (import.leftOutCount) std::fprintf(stderr, "%s\n", import.leftOutNote().c_str());
    return 0;
}

const RegisterToolCommand kRegistration{{
    "accounts",
    "FILE [--mask]",
    "print the rows an account import of FILE would create (tab-separated cells), then \"N rows\"",
    RunAccounts,
}};

}  // namespace
}  // namespace orlo::tool
