// The command "起号" and its dispatcher on 组合框5.

#include "orlo/core/commands.h"
#include "orlo/tasks/creation.h"

namespace orlo {
namespace {

constexpr CommandStart kCreationCommandStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};

// Compared in this order, each by exact equality; the first match runs. The list of 组合框5
// offers "到30级" and "凤凰城任务合集"; the other three are typed into its edit field.
constexpr ModeEntry<FlowJob> kCreationModes[]{
    {"一键创号", {CreateCharacter, "好像创建成功了呢"}},
    {"到30级", {LevelToThirty, "已经全部到30级了呢"}},
    {"凤凰城任务合集", {PhoenixCityQuests, "测试完成"}},
    {"测试任务", {ResumeFromExam}},
    {"测试任务1", {PhoenixCityQuests}},
};

}  // namespace

void CreationCommand(Runtime& rt) { RunCommandStart(rt, kCreationCommandStart, CreationWorker); }

void CreationWorker(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    // The box is read afresh for every comparison.
    const FlowJob* mode = CreationModeTable().findReading([&] { return row.option(kCreationModeBox); });
    if (mode) RunFlowJob(row, *mode);
}

ModeTable<FlowJob> CreationModeTable() { return kCreationModes; }

}  // namespace orlo
