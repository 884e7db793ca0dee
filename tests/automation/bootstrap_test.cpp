// The version check as the pool is created and on the probe, and the installation behind it.

#include "bootstrap_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace orlo::test {
namespace {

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
