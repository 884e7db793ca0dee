#pragma once
// Runs a built program of this project as the operator runs it from a shell, for the tests of
// its command line: the exit status and what it wrote to stdout (stderr is dropped).

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace orlo::test {

struct ProgramRun {
    int exit = -1;  // -1: the program did not start or did not exit normally
    std::string out;
};

// `text` as one single-quoted shell word.
inline std::string ShellQuote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs `program` with `args`; its standard error is dropped, or with `withErrors` read into
// `out` as well.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             bool withErrors = false) {
    std::string cmd = ShellQuote(program);
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    cmd += withErrors ? " 2>&1" : " 2>/dev/null";
    ProgramRun run;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) run.out.append(buf, n);
    const int status = ::pclose(p);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace orlo::test
