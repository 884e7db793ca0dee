#pragma once
// The automation bootstrap. Every automation instance is checked for the expected version
// ("7.2450") right after it is created, and ProbeAutomation once more before the main window
// shows. A wrong or missing implementation is installed: its image is written to "dm.dll"
// in a new private folder in the temporary folder and registered with "regsvr32 <file> -s", the operator is told to
// start the program again (or that the installation failed), and the program ends.
//
// Every outside effect is a piece of AutomationBootstrap, so the flow runs against fakes in
// tests. This program's own engine always answers the expected version, so on Linux the
// installation is reached only with a foreign or missing implementation; there is no
// registration tool here, and the default runner says so.
//
// After the message the program ends itself normally (endProgram), so every thread unwinds
// and every file is closed. The success message shows only when the image was written and
// the registration ran and exited with 0; on any other outcome the operator reads the
// failure message, so a failed installation is never reported as done.

#include "orlo/automation/automation_object.h"
#include "orlo/core/automation_pool.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

inline constexpr std::string_view kComponentFileName = "dm.dll";
inline constexpr std::string_view kRegistrationTool = "regsvr32";
inline constexpr std::string_view kSilentSwitch = "-s";
inline constexpr std::string_view kInitialisedText = "初始化完毕,请重新运行程序！";
inline constexpr std::string_view kNotInitialisedText = "未能成功初始化,请关闭杀软或者使用管理员运行程序！";
inline constexpr std::string_view kInitialiseTitle = "初始化...";

struct OperatorNotice {
    enum class Icon { Information, Error };
    std::string text;
    std::string title;
    Icon icon = Icon::Information;
};

// A program and its arguments, started without a shell.
struct CommandLine {
    std::vector<std::string> arguments;  // arguments[0] is the program
    std::string text() const;            // the arguments joined by spaces
};

struct AutomationBootstrap {
    // The implementation's image, written out unchanged.
    std::string componentImage;
    // The folder the image goes into; empty when there is none.
    std::function<std::filesystem::path()> tempFolder;
    // Creates or replaces the file with the bytes; false when it could not.
    std::function<bool(const std::filesystem::path&, std::string_view)> writeFile;
    // Runs the command with no window and waits for it: its exit code, or nothing when it
    // could not be started.
    std::function<std::optional<int>(const CommandLine&)> runHidden;
    // Shows the message and returns once the operator has closed it.
    std::function<void(const OperatorNotice&)> tell;
    // Ends the program with the exit code. Should not return; if it does, ProgramEnd is
    // thrown so nothing runs on after an installation.
    std::function<void(int exitCode)> endProgram;
};

// Thrown when endProgram returned: the caller of the start-up ends the program with `exitCode`.
struct ProgramEnd {
    int exitCode;
};

// Pieces for this system: a new private folder in the system's temporary folder
// (orlo-install-XXXXXX), a write of a new file renamed over the old (never through a link), no
// registration tool (the runner reports that it could not start one), messages to the log,
// and std::exit.
AutomationBootstrap DefaultAutomationBootstrap();

// True when the instance exists and its Ver is exactly "7.2450".
bool HasExpectedVersion(AutomationObject* instance);

// Writes and registers the implementation, tells the operator and ends the program.
[[noreturn]] void InstallAutomation(const AutomationBootstrap& bootstrap);

// Creates an instance with `create` and checks its version; installs the implementation (and
// ends the program) when it differs. Returns the checked instance.
std::unique_ptr<AutomationObject> InitialiseInstance(
    const std::function<std::unique_ptr<AutomationObject>()>& create, const AutomationBootstrap& bootstrap);

// A factory for the AutomationPool whose every instance is initialised as above, right
// after it is created.
AutomationFactory CheckedAutomationFactory(AutomationFactory create, AutomationBootstrap bootstrap);

// The version re-check before the main window: when ProbeAutomation does not answer the
// expected version, it is initialised again with a new instance from `create`.
void RecheckProbe(AutomationPool& pool, const AutomationFactory& create,
                  const AutomationBootstrap& bootstrap);

}  // namespace orlo
