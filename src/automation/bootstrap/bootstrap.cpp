#include "orlo/bootstrap/bootstrap.h"

#include "orlo/base/file_write.h"
#include "orlo/base/log.h"

#include <cstdlib>

namespace orlo {
namespace {

[[noreturn]] void EndProgram(const AutomationBootstrap& bootstrap, int exitCode) {
    if (bootstrap.endProgram) bootstrap.endProgram(exitCode);
    throw ProgramEnd{exitCode};
}

bool WriteImage(const AutomationBootstrap& bootstrap, const std::filesystem::path& target) {
    return bootstrap.writeFile && bootstrap.writeFile(target, bootstrap.componentImage);
}

// True when the registration ran and reported success.
bool Register(const AutomationBootstrap& bootstrap, const std::filesystem::path& target) {
    if (!bootstrap.runHidden) return false;
    const CommandLine registration{
        {std::string(kRegistrationTool), target.string(), std::string(kSilentSwitch)}};
    const std::optional<int> exitCode = bootstrap.runHidden(registration);
    return exitCode && *exitCode == 0;
}

void Tell(const AutomationBootstrap& bootstrap, std::string_view text, OperatorNotice::Icon icon) {
    const OperatorNotice notice{std::string(text), std::string(kInitialiseTitle), icon};
    if (bootstrap.tell)
        bootstrap.tell(notice);
    else
        Log(icon == OperatorNotice::Icon::Error ? LogLevel::Error : LogLevel::Info, notice.text);
}

}  // namespace

std::string CommandLine::text() const {
    std::string joined;
    for (const auto& argument : arguments) {
        if (!joined.empty()) joined += ' ';
        joined += argument;
    }
    return joined;
}

AutomationBootstrap DefaultAutomationBootstrap() {
    AutomationBootstrap bootstrap;
    // A folder of its own for every installation, made afresh and private: a "dm.dll" (or a
    // link by that name) planted in the shared temporary folder is never written through.
    bootstrap.tempFolder = [] {
        std::string error;
        auto folder = MakePrivateTempFolder("orlo-install-", &error);
        if (folder.empty()) Log(LogLevel::Error, "no folder for the component: " + error);
        return folder;
    };
    bootstrap.writeFile = [](const std::filesystem::path& file, std::string_view bytes) {
        std::string error;
        if (WriteFileReplacing(file, bytes, FileAccess::Private, &error)) return true;
        Log(LogLevel::Error, "the component was not written: " + error);
        return false;
    };
    bootstrap.runHidden = [](const CommandLine& command) -> std::optional<int> {
        Log(LogLevel::Error, "no registration tool on this system: " + command.text());
        return std::nullopt;
    };
    bootstrap.endProgram = [](int exitCode) { std::exit(exitCode); };
    return bootstrap;
}

bool HasExpectedVersion(AutomationObject* instance) {
    return instance && instance->Ver() == kExpectedAutomationVersion;
}

void InstallAutomation(const AutomationBootstrap& bootstrap) {
    const std::filesystem::path folder =
        bootstrap.tempFolder ? bootstrap.tempFolder() : std::filesystem::path();
    const std::filesystem::path target = folder / kComponentFileName;
    if (!folder.empty() && WriteImage(bootstrap, target) && Register(bootstrap, target)) {
        Tell(bootstrap, kInitialisedText, OperatorNotice::Icon::Information);
        EndProgram(bootstrap, 0);
    }
    Tell(bootstrap, kNotInitialisedText, OperatorNotice::Icon::Error);
    EndProgram(bootstrap, 1);
}

std::unique_ptr<AutomationObject> InitialiseInstance(
    const std::function<std::unique_ptr<AutomationObject>()>& create, const AutomationBootstrap& bootstrap) {
    std::unique_ptr<AutomationObject> instance = create();
    if (!HasExpectedVersion(instance.get())) InstallAutomation(bootstrap);
    return instance;
}

AutomationFactory CheckedAutomationFactory(AutomationFactory create, AutomationBootstrap bootstrap) {
    return [create = std::move(create), bootstrap = std::move(bootstrap)](AutomationSlot slot, int index) {
        return InitialiseInstance([&] { return create(slot, index); }, bootstrap);
    };
}

void RecheckProbe(AutomationPool& pool, const AutomationFactory& create,
                  const AutomationBootstrap& bootstrap) {
    if (HasExpectedVersion(&pool.probe())) return;
    pool.probe().replace(InitialiseInstance([&] { return create(AutomationSlot::Probe, 0); }, bootstrap));
}

}  // namespace orlo
