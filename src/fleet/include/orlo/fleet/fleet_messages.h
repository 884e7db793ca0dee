#pragma once
// What flows over the broker, and how each message is checked before it is used. A command
// names one of the console's own buttons and nothing else: no field of it is ever used as a path,
// a program, a shell word or a file name.

#include "orlo/core/row_outcomes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlo {

using StreamFields = std::vector<std::pair<std::string, std::string>>;

// The console's buttons a command may press: "一键登录", "停止", "停止登录", "关所有游戏", and a
// task's button by a text of its mode box.
enum class FleetAction { Login, Stop, StopLogin, CloseGames, Start };
// "login", "stop", "stop-login", "close-games", "start": the names commands carry.
std::string_view ActionName(FleetAction action);
std::optional<FleetAction> ActionByName(std::string_view name);

struct FleetCommand {
    std::string id;      // the command stream's entry id
    std::string sender;  // who sent it (a console or orlo-tool, "user@machine")
    FleetAction action = FleetAction::Stop;
    std::string mode;       // Start: the mode box text that names the task
    std::vector<int> rows;  // the rows it acts on, ascending; empty: every row
};

// Limits on a command message: more fields, a longer field or a longer message is malformed.
inline constexpr std::size_t kMaxCommandFields = 8;
inline constexpr std::size_t kMaxFieldBytes = 1024;
inline constexpr std::size_t kMaxCommandBytes = 2048;

struct CommandCheck {
    // Accepted: a command to run. Refused: it names its sender but is not one of the console's
    // own commands (answered "refused" with the reason). Malformed: dropped unanswered.
    enum class Verdict { Accepted, Refused, Malformed } verdict = Verdict::Malformed;
    FleetCommand command;  // for Accepted; for Refused its id and sender
    std::string problem;   // for Refused and Malformed: why, for the log and the answer
};
CommandCheck CheckCommand(std::string_view id, const StreamFields& fields);

// The fields of a command to send (sender, action, mode, rows).
StreamFields CommandFields(const FleetCommand& command);

// "all" (or empty) → every row; "1,3,7" → those rows (1 to 200, each once, sorted). nullopt for
// anything else.
std::optional<std::vector<int>> ParseRows(std::string_view text);
std::string RowsText(const std::vector<int>& rows);

// A machine's answer to one command.
inline constexpr std::string_view kDoneOutcome = "done";
inline constexpr std::string_view kRefusedOutcome = "refused";
struct FleetOutcome {
    bool done = false;
    std::string reason;  // why it was refused
};
struct FleetAck {
    std::string command;  // the command's entry id
    std::string sender;
    FleetOutcome outcome;
};
StreamFields AckFields(const FleetAck& ack);
std::optional<FleetAck> ParseAck(const StreamFields& fields);

// One row as the fleet sees it. The account is the table's cell (masked when the table masks
// it); no password is ever part of it.
struct RowReport {
    int row = 0;
    std::string account;
    std::string status;
    std::string outcome;         // OutcomeText of the row
    std::int64_t changedMs = 0;  // broker time (ms since the epoch) of its last status change
};
// A row as one field value of the machine's hash ("r:<row>"); control characters in the texts
// become spaces.
std::string EncodeRow(const RowReport& row);
std::optional<RowReport> DecodeRow(int row, std::string_view value);

// A machine's hash, read back.
struct MachineReport {
    std::string name;
    std::int64_t heartbeatMs = 0;  // broker time of its last heartbeat
    std::string command;           // the running command, empty when none
    std::int64_t commandSinceMs = 0;
    RowTally counts;
    int rowCount = 0;
    std::int64_t dropped = 0;  // status changes it dropped while it could not publish
    std::vector<RowReport> rows;
};
// The machine's hash fields (row fields included) → its report; nullopt when the hash lacks
// its name or heartbeat. Row fields that do not decode are left out.
std::optional<MachineReport> ParseMachine(const StreamFields& hash);

// A running row whose status has not changed for `stallMs` or more at `nowMs`.
bool RowStalled(const RowReport& row, std::int64_t nowMs, std::int64_t stallMs);

}  // namespace orlo
