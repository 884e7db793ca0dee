#include "orlo/login/client_commands.h"

#include "orlo/core/commands.h"
#include "orlo/login/login.h"

#include <algorithm>
#include <string>

namespace orlo {

void NumberTitles(Runtime& rt, ClientSystem& clients) {
    const auto windows = rt.gameWindows.snapshot();
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i] != 0) clients.SetWindowTitle(windows[i], std::to_string(i + 1));
}

void CloseClients(Runtime& rt, ClientSystem& clients) {
    // GameProcessIds, not GameWindows: while a login launches clients, the ones it started
    // are listed there before any window is recorded.
    const int rows = static_cast<int>(std::max(rt.gameWindows.size(), rt.gameProcessIds.size()));
    for (int row = 1; row <= rows; ++row) {
        if (!rt.table.isChecked(row)) continue;
        MarkRowsStarted(rt, row, StartMarker::OwnRow);
        if (const auto pid = rt.gameProcessIds.forRow(row)) clients.KillProcess(*pid);
    }
}

void StopLogin(Runtime& rt) {
    const auto ending = rt.threads().requestStopWhere([](const WorkerHandle& thread) {
        return thread.command() == kLoginCommand.name && thread.role() != ThreadRole::Control;
    });
    WaitAllFinished(ending, rt.stopWaitLimit);
    const int rows = rt.table.rowCount();
    for (int row = 1; row <= rows; ++row)
        if (!rt.runStates.stopRequested(row)) rt.table.setStatus(row, std::string(kStopOpeningText));
}

}  // namespace orlo
