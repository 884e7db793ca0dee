// Telling a Windows program from a native one, and finding the Wine command.

#include "orlo/platform/wine.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace orlo {
namespace {

using test::TempDir;
using test::WriteBytes;

// A DOS header whose e_lfanew (at 0x3c) points at `signature`.
std::string DosImage(std::uint32_t peAt, const std::string& signature) {
    std::string b(std::max<std::size_t>(peAt + signature.size(), 0x40), '\0');
    b[0] = 'M';
    b[1] = 'Z';
    for (int i = 0; i < 4; ++i) b[0x3c + i] = static_cast<char>((peAt >> (8 * i)) & 0xFF);
    b.replace(peAt, signature.size(), signature);
    return b;
}

TEST(IsWindowsProgram, TakesOnlyPeImagesAndNeverWaitsOnAFifo) {
    TempDir dir;
    const std::string pe("PE\0\0", 4);
    const struct {
        const char* name;
        std::string bytes;
        bool windows;
    } files[] = {
        {"game.exe", DosImage(0x80, pe), true},
        {"zhengtu.dat", DosImage(0x40, pe), true},  // the game's own name: the header decides
        {"dos.exe", DosImage(0x80, "NE"), false},   // an MZ file that is no PE image
        {"short.exe", "MZ", false},
        {"beyond.exe", DosImage(0x1000, pe).substr(0, 0x40), false},  // e_lfanew past the end
        {"script.sh", "#!/bin/sh\nexit 0\n", false},
        {"empty", "", false},
    };
    for (const auto& f : files) {
        WriteBytes(dir / f.name, f.bytes);
        EXPECT_EQ(IsWindowsProgram(dir / f.name), f.windows) << f.name;
    }
    EXPECT_FALSE(IsWindowsProgram(dir / "missing.exe"));
    EXPECT_FALSE(IsWindowsProgram(dir.path()));
    // A FIFO as the game path: refused at once instead of blocking until a writer comes.
    ASSERT_EQ(::mkfifo((dir / "fifo.exe").c_str(), 0600), 0);
    EXPECT_FALSE(IsWindowsProgram(dir / "fifo.exe"));
}

TEST(FindProgram, LooksCommandNamesUpInPathAndTakesPathsAsTheyAre) {
    TempDir dir;
    WriteBytes(dir / "mywine", "#!/bin/sh\n");
    ::chmod((dir / "mywine").c_str(), 0755);
    WriteBytes(dir / "notexec", "#!/bin/sh\n");
    const char* saved = std::getenv("PATH");
    const std::string oldPath = saved ? saved : "";
    ::setenv("PATH", ("/nonexistent:" + dir.path().string()).c_str(), 1);
    EXPECT_EQ(FindProgram("mywine"), dir / "mywine");
    EXPECT_TRUE(FindProgram("notexec").empty()) << "not executable";
    EXPECT_TRUE(FindProgram("absent").empty());
    EXPECT_TRUE(FindProgram("").empty());
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(FindProgram((dir / "mywine").string()), dir / "mywine");
    EXPECT_TRUE(FindProgram((dir / "notexec").string()).empty());
    EXPECT_TRUE(FindProgram(dir.path().string()).empty()) << "a folder is no program";
}

}  // namespace
}  // namespace orlo
