// The command "起号" and its dispatcher on 组合框5.

#include "orlo/core/commands.h"
#include "orlo/tasks/creation.h"

#include <array>

namespace orlo {
namespace {

constexpr CommandStart kCreationCommandStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};

struct CreationMode {
    std::string_view text;
    void (*flow)(const Row&);
    std::string_view closingStatus;  // empty: none
};

// Compared in this order, each by exact equality; the first match runs. The list of 组合框5
// offers "到30级" and "凤凰城任务合集"; the other three are typed into its edit field.
constexpr std::array<CreationMode, 5> kCreationModes{{
    {"一键创号", CreateCharacter, "好像创建成功了呢"},
    {"到30级", LevelToThirty, "已经全部到30级了呢"},
    {"凤凰城任务合集", PhoenixCityQuests, "测试完成"},
    {"测试任务", ResumeFromExam, {}},
    {"测试任务1", PhoenixCityQuests, {}},
}};

}  // namespace

void CreationCommand(Runtime& rt) { RunCommandStart(rt, kCreationCommandStart, CreationWorker); }

void CreationWorker(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    for (const CreationMode& mode : kCreationModes) {
        if (row.option(kCreationModeBox) != mode.text) continue;  // read afresh for every comparison
        mode.flow(row);
        if (!mode.closingStatus.empty()) row.setStatus(mode.closingStatus);
        return;
    }
}

}  // namespace orlo
