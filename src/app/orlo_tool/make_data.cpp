// orlo-tool make-data: writes the placeholder data folder (a picture for every picture name the
// tasks and the stand-in client use, and "zk.txt" with a glyph for every word they search for).

#include "tool_command.h"

#include "orlo/app/picture_names.h"
#include "orlo/standin/placeholders.h"
#include "orlo/standin/scenes.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace orlo::tool {

namespace {

// Words the task code reads with text search.
const std::vector<std::string> kSearchedWords = {"角色选择", "南郊",  "边境",     "jc",       "jc1", "jc3",
                                                 "检测",     "检测1", "国标绑银", "你得到工资", "工资"};

// Every picture name the task code and the stand-in use.
std::vector<std::string> AllPictureNames() {
    std::vector<std::string> names(TaskPictureNames().begin(), TaskPictureNames().end());
    for (auto& n : standin::StandinPictureNames()) names.push_back(n);
    return names;  // repeats are dropped by the writer
}

std::vector<std::string> AllWords() {
    std::vector<std::string> words = kSearchedWords;
    for (auto& w : standin::StandinWords())
        if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
    return words;
}

int MakeData(const std::vector<std::string>& args) {
    std::string out;
    standin::DataFolderOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--keep-existing") {
            options.keepExisting = true;
        } else {
            std::fprintf(stderr, "orlo-tool make-data: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "orlo-tool make-data: --out DIR is required\n");
        return 2;
    }
    const std::vector<std::string> names = AllPictureNames();
    const std::vector<std::string> words = AllWords();
    standin::DataFolderReport report;
    std::string error;
    const bool ok = standin::WriteDataFolder(out, names, words, options, report, error);
    for (const auto& s : report.skipped) std::fprintf(stderr, "orlo-tool make-data: skipped %s\n", s.c_str());
    if (!ok) {
        std::fprintf(stderr, "orlo-tool make-data: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d placeholder pictures and zk.txt (%zu words) in %s", report.pictures, words.size(),
                out.c_str());
    if (report.kept > 0) std::printf("; %d existing files kept", report.kept);
    std::printf("\n");
    return 0;
}

const RegisterToolCommand kRegister{{
    "make-data",
    "--out DIR [--keep-existing]",
    "write placeholder pictures for every picture name the tasks use, and zk.txt, into DIR",
    MakeData,
}};

}  // namespace
}  // namespace orlo::tool
