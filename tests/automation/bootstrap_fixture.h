#pragma once
// The bootstrap tests' fixture: the real installation pieces, with the temporary folder, the
// hidden commands, the notices and the program's end recorded.

#include "orlo/bootstrap/bootstrap.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace orlo::test {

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

}  // namespace orlo::test
