// The version check as the pool is created and on the probe, and the installation behind it.

#include "orlo/bootstrap/bootstrap.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace orlo::test {
namespace {

using Texts = std::vector<std::string>;

class VersionedAutomation final : public NullAutomation {
public:
    explicit VersionedAutomation(std::string version) : version_(std::move(version)) {}
    std::string Ver() override { return version_; }

private:
    std::string version_;
};

class BootstrapTest : public ::testing::Test {
protected:
    BootstrapTest() {
        bootstrap = DefaultAutomationBootstrap();  // the real file write into a private folder
        bootstrap.componentImage = std::string("MZ\0component", 12);
        bootstrap.tempFolder = [this] { return dir.path(); };
        bootstrap.runHidden = [this](const CommandLine& command) -> std::optional<int> {
            commands.push_back(command);
            return registrationResult;
        };
        bootstrap.tell = [this](const OperatorNotice& notice) { notices.push_back(notice); };
        bootstrap.endProgram = [this](int code) { exitCodes.push_back(code); };
    }

    // Instances answer `version`; from the creation numbered `badFrom` on (0-based), `badVersion`.
    AutomationFactory factory(std::string badVersion = "7.2450", int badFrom = 0) {
        return [this, badVersion, badFrom](AutomationSlot, int) -> std::unique_ptr<AutomationObject> {
            const int n = created++;
            if (n < badFrom) return std::make_unique<VersionedAutomation>("7.2450");
            if (badVersion == "missing") return nullptr;
            return std::make_unique<VersionedAutomation>(badVersion);
        };
    }

    std::filesystem::path target() const { return dir.path() / "dm.dll"; }

    test::TempDir dir;
    AutomationBootstrap bootstrap;
    std::optional<int> registrationResult = 0;
    std::vector<CommandLine> commands;
    std::vector<OperatorNotice> notices;
    std::vector<int> exitCodes;
    std::atomic<int> created{0};
};

TEST_F(BootstrapTest, TheExpectedVersionEverywhereLeavesNoTrace) {
    AutomationPool pool(CheckedAutomationFactory(factory(), bootstrap));
    RecheckProbe(pool, factory(), bootstrap);
    EXPECT_EQ(created, kMaxRows + 3);
    EXPECT_FALSE(std::filesystem::exists(target()));
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(BootstrapTest, AnotherComponentIsInstalledAndTheProgramEnds) {
    struct Case {
        const char* name;
        const char* version;
        std::optional<int> registration;  // exit code; nothing: the tool could not start
        bool writable;
        bool registers;
        OperatorNotice::Icon icon;
        const char* text;
        int exitCode;
    };
    using Icon = OperatorNotice::Icon;
    const Case cases[] = {
        {"another version", "7.1000", 0, true, true, Icon::Information, "初始化完毕,请重新运行程序！", 0},
        {"no component", "missing", 0, true, true, Icon::Information, "初始化完毕,请重新运行程序！", 0},
        {"no version text", "", 0, true, true, Icon::Information, "初始化完毕,请重新运行程序！", 0},
        {"no registration tool", "7.1000", std::nullopt, true, true, Icon::Error,
         "未能成功初始化,请关闭杀软或者使用管理员运行程序！", 1},
        {"the registration fails", "7.1000", 5, true, true, Icon::Error,
         "未能成功初始化,请关闭杀软或者使用管理员运行程序！", 1},
        {"the image cannot be written", "7.1000", 0, false, false, Icon::Error,
         "未能成功初始化,请关闭杀软或者使用管理员运行程序！", 1},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(target());
        commands.clear();
        notices.clear();
        exitCodes.clear();
        created = 0;
        registrationResult = c.registration;
        bootstrap.tempFolder = [this, &c] { return c.writable ? dir.path() : dir.path() / "gone"; };

        try {
            AutomationPool pool(CheckedAutomationFactory(factory(c.version, 3), bootstrap));
            ADD_FAILURE() << c.name << ": start-up went on";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.exitCode, c.exitCode) << c.name;
        }

        EXPECT_EQ(created, 4) << c.name << ": the fourth instance ends the start-up";
        if (c.writable) {
            EXPECT_EQ(test::ReadBytes(target()), bootstrap.componentImage) << c.name;
        }
        if (c.registers) {
            ASSERT_EQ(commands.size(), 1u) << c.name;
            EXPECT_EQ(commands[0].arguments, (Texts{"regsvr32", target().string(), "-s"})) << c.name;
            EXPECT_EQ(commands[0].text(), "regsvr32 " + target().string() + " -s") << c.name;
        } else {
            EXPECT_TRUE(commands.empty()) << c.name;
        }
        ASSERT_EQ(notices.size(), 1u) << c.name;
        EXPECT_EQ(notices[0].text, c.text) << c.name;
        EXPECT_EQ(notices[0].title, "初始化...") << c.name;
        EXPECT_EQ(notices[0].icon, c.icon) << c.name;
        EXPECT_EQ(exitCodes, (std::vector<int>{c.exitCode})) << c.name;
    }
}

TEST_F(BootstrapTest, AnExistingFileIsReplaced) {
    test::WriteBytes(target(), std::string(4096, 'x'));
    EXPECT_THROW(InstallAutomation(bootstrap), ProgramEnd);
    EXPECT_EQ(test::ReadBytes(target()), bootstrap.componentImage);
}

// Another user may have planted "dm.dll" in the shared temporary folder as a link to a file of
// the victim's: the default pieces write into a folder of their own, made afresh and private
// for each installation, and never write through a link.
TEST_F(BootstrapTest, TheImageGoesIntoAFreshPrivateFolderAndThroughNoLink) {
    namespace fs = std::filesystem;
    const test::TempDir victim;
    const fs::path victimFile = victim / "victim.txt";
    test::WriteBytes(victimFile, "the victim's own");
    fs::create_symlink(victimFile, dir / "dm.dll");

    const char* previous = std::getenv("TMPDIR");
    const std::string restore = previous ? previous : "";
    ::setenv("TMPDIR", dir.str().c_str(), 1);
    const AutomationBootstrap defaults = DefaultAutomationBootstrap();
    const fs::path first = defaults.tempFolder();
    const fs::path second = defaults.tempFolder();
    bootstrap.tempFolder = defaults.tempFolder;
    EXPECT_THROW(InstallAutomation(bootstrap), ProgramEnd);
    if (previous)
        ::setenv("TMPDIR", restore.c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    for (const fs::path& folder : {first, second}) {
        EXPECT_EQ(folder.parent_path(), dir.path());
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder))) << folder;
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    }
    EXPECT_NE(first, second);
    ASSERT_EQ(commands.size(), 1u);
    const fs::path written = commands[0].arguments.at(1);
    EXPECT_NE(written.parent_path(), dir.path());
    EXPECT_EQ(written.parent_path().parent_path(), dir.path());
    EXPECT_EQ(test::ReadBytes(written), bootstrap.componentImage);
    EXPECT_EQ(test::ReadBytes(victimFile), "the victim's own");

    // Given the shared folder itself, the write replaces the link instead of following it.
    EXPECT_TRUE(defaults.writeFile(dir / "dm.dll", bootstrap.componentImage));
    EXPECT_FALSE(fs::is_symlink(dir / "dm.dll"));
    EXPECT_EQ(test::ReadBytes(victimFile), "the victim's own");
}

TEST_F(BootstrapTest, TheProbeIsCheckedAgainBeforeTheWindow) {
    struct Case {
        const char* name;
        const char* probeVersion;  // what the probe answers at the re-check
        const char* freshVersion;  // what a new instance answers
        bool replaced;
        bool installs;
    };
    const Case cases[] = {
        {"still the expected version", "7.2450", "7.2450", false, false},
        {"a fresh instance answers", "7.0000", "7.2450", true, false},
        {"a fresh instance is wrong too", "7.0000", "7.0000", false, true},
    };
    for (const auto& c : cases) {
        notices.clear();
        AutomationPool pool(CheckedAutomationFactory(factory(), bootstrap));
        pool.probe().replace(std::make_unique<VersionedAutomation>(c.probeVersion));
        AutomationObject* before = &pool.probe().inner();
        if (c.installs) {
            EXPECT_THROW(RecheckProbe(pool, factory(c.freshVersion), bootstrap), ProgramEnd) << c.name;
        } else {
            RecheckProbe(pool, factory(c.freshVersion), bootstrap);
            EXPECT_EQ(pool.probe().Ver(), "7.2450") << c.name;
        }
        EXPECT_EQ(&pool.probe().inner() != before, c.replaced) << c.name;
        EXPECT_EQ(notices.size(), c.installs ? 1u : 0u) << c.name;
    }
}

}  // namespace
}  // namespace orlo::test
