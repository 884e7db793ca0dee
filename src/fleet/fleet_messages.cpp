#include "orlo/fleet/fleet_messages.h"

#include "orlo/core/account_table.h"

#include <algorithm>
#include <charconv>

namespace orlo {
namespace {

constexpr char kSeparator = '\x1f';

std::optional<std::int64_t> Integer(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Valid UTF-8 with no control characters.
bool PlainText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        if (c < 0x20 || c == 0x7f) return false;
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xe0) == 0xc0 && c >= 0xc2)
            extra = 1;
        else if ((c & 0xf0) == 0xe0)
            extra = 2;
        else if ((c & 0xf8) == 0xf0 && c <= 0xf4)
            extra = 3;
        else
            return false;
        if (i + extra >= text.size() && extra > 0) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

bool SenderText(std::string_view text) {
    if (text.empty() || text.size() > 128) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.' || c == '@' || c == ':';
    });
}

std::string Cleaned(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

const std::string* Field(const StreamFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields)
        if (key == name) return &value;
    return nullptr;
}

}  // namespace

std::string_view ActionName(FleetAction action) {
    switch (action) {
        case FleetAction::Login:
            return "login";
        case FleetAction::Stop:
            return "stop";
        case FleetAction::StopLogin:
            return "stop-login";
        case FleetAction::CloseGames:
            return "close-games";
        case FleetAction::Start:
            return "start";
    }
    return "stop";
}

std::optional<FleetAction> ActionByName(std::string_view name) {
    for (const FleetAction action : {FleetAction::Login, FleetAction::Stop, FleetAction::StopLogin,
                                     FleetAction::CloseGames, FleetAction::Start})
        if (ActionName(action) == name) return action;
    return std::nullopt;
}

std::optional<std::vector<int>> ParseRows(std::string_view text) {
    std::vector<int> rows;
    if (text.empty() || text == "all") return rows;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto number = Integer(text.substr(0, comma));
        if (!number || *number < 1 || *number > kMaxRows) return std::nullopt;
        rows.push_back(static_cast<int>(*number));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        if (text.empty()) return std::nullopt;  // a trailing comma
    }
    std::sort(rows.begin(), rows.end());
    if (std::adjacent_find(rows.begin(), rows.end()) != rows.end()) return std::nullopt;
    return rows;
}

std::string RowsText(const std::vector<int>& rows) {
    if (rows.empty()) return "all";
    std::string text;
    for (const int row : rows) text += (text.empty() ? "" : ",") + std::to_string(row);
    return text;
}

CommandCheck CheckCommand(std::string_view id, const StreamFields& fields) {
    CommandCheck check;
    check.command.id = std::string(id);
    std::size_t bytes = 0;
    for (const auto& [key, value] : fields) bytes += key.size() + value.size();
    if (fields.size() > kMaxCommandFields || bytes > kMaxCommandBytes) {
        check.problem =
            "oversized (" + std::to_string(fields.size()) + " fields, " + std::to_string(bytes) + " bytes)";
        return check;
    }
    for (const auto& [key, value] : fields) {
        if (key.size() > kMaxFieldBytes || value.size() > kMaxFieldBytes || !PlainText(key) ||
            !PlainText(value)) {
            check.problem = "a field that is not plain text";
            return check;
        }
        if (std::count_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; }) > 1) {
            check.problem = "a field given twice";
            return check;
        }
    }
    const std::string* sender = Field(fields, "sender");
    if (!sender || !SenderText(*sender)) {
        check.problem = "no sender";
        return check;
    }
    check.command.sender = *sender;
    // From here the sender gets an answer.
    check.verdict = CommandCheck::Verdict::Refused;
    for (const auto& [key, value] : fields) {
        if (key != "sender" && key != "action" && key != "mode" && key != "rows") {
            check.problem = "not one of the console's commands: it carries a field \"" + key + "\"";
            return check;
        }
    }
    const std::string* action = Field(fields, "action");
    const auto known = action ? ActionByName(*action) : std::nullopt;
    if (!known) {
        check.problem = "not one of the console's commands";
        return check;
    }
    check.command.action = *known;
    const std::string* mode = Field(fields, "mode");
    if (*known == FleetAction::Start) {
        if (!mode || mode->empty() || mode->size() > 64) {
            check.problem = "start names no task mode";
            return check;
        }
        check.command.mode = *mode;
    } else if (mode) {
        check.problem = "only start takes a mode";
        return check;
    }
    const std::string* rows = Field(fields, "rows");
    const auto parsed = ParseRows(rows ? std::string_view(*rows) : std::string_view());
    if (!parsed) {
        check.problem = "rows are \"all\" or numbers from 1 to 200, each once, separated by commas";
        return check;
    }
    check.command.rows = *parsed;
    check.verdict = CommandCheck::Verdict::Accepted;
    check.problem.clear();
    return check;
}

StreamFields CommandFields(const FleetCommand& command) {
    StreamFields fields{{"sender", command.sender}, {"action", std::string(ActionName(command.action))}};
    if (command.action == FleetAction::Start) fields.emplace_back("mode", command.mode);
    fields.emplace_back("rows", RowsText(command.rows));
    return fields;
}

StreamFields AckFields(const FleetAck& ack) {
    return {{"command", ack.command},
            {"sender", ack.sender},
            {"outcome", std::string(ack.outcome.done ? kDoneOutcome : kRefusedOutcome)},
            {"reason", Cleaned(ack.outcome.reason)}};
}

std::optional<FleetAck> ParseAck(const StreamFields& fields) {
    const std::string* command = Field(fields, "command");
    const std::string* outcome = Field(fields, "outcome");
    if (!command || !outcome || (*outcome != kDoneOutcome && *outcome != kRefusedOutcome))
        return std::nullopt;
    FleetAck ack;
    ack.command = *command;
    if (const std::string* sender = Field(fields, "sender")) ack.sender = *sender;
    ack.outcome.done = *outcome == kDoneOutcome;
    if (const std::string* reason = Field(fields, "reason")) ack.outcome.reason = *reason;
    return ack;
}

std::string EncodeRow(const RowReport& row) {
    return Cleaned(row.account) + kSeparator + Cleaned(row.status) + kSeparator + Cleaned(row.outcome) +
           kSeparator + std::to_string(row.changedMs);
}

std::optional<RowReport> DecodeRow(int row, std::string_view value) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = value.find(kSeparator);
        parts.push_back(value.substr(0, at));
        if (at == std::string_view::npos) break;
        value.remove_prefix(at + 1);
    }
    if (parts.size() != 4) return std::nullopt;
    const auto changed = Integer(parts[3]);
    if (!changed) return std::nullopt;
    return RowReport{row, std::string(parts[0]), std::string(parts[1]), std::string(parts[2]), *changed};
}

std::optional<MachineReport> ParseMachine(const StreamFields& hash) {
    MachineReport machine;
    bool named = false, beating = false;
    const auto number = [](const std::string& text) { return Integer(text).value_or(0); };
    for (const auto& [key, value] : hash) {
        if (key == "name") {
            machine.name = value;
            named = true;
        } else if (key == "heartbeat") {
            const auto ms = Integer(value);
            beating = ms.has_value();
            machine.heartbeatMs = ms.value_or(0);
        } else if (key == "command") {
            machine.command = value;
        } else if (key == "commandSince") {
            machine.commandSinceMs = number(value);
        } else if (key == "running") {
            machine.counts.running = static_cast<int>(number(value));
        } else if (key == "done") {
            machine.counts.done = static_cast<int>(number(value));
        } else if (key == "stopped") {
            machine.counts.stopped = static_cast<int>(number(value));
        } else if (key == "failed") {
            machine.counts.failed = static_cast<int>(number(value));
        } else if (key == "rows") {
            machine.rowCount = static_cast<int>(number(value));
        } else if (key == "dropped") {
            machine.dropped = number(value);
        } else if (key.rfind("r:", 0) == 0) {
            const auto row = Integer(std::string_view(key).substr(2));
            if (!row || *row < 1 || *row > kMaxRows) continue;
            if (auto report = DecodeRow(static_cast<int>(*row), value))
                machine.rows.push_back(std::move(*report));
        }
    }
    if (!named || !beating) return std::nullopt;
    std::sort(machine.rows.begin(), machine.rows.end(),
              [](const RowReport& a, const RowReport& b) { return a.row < b.row; });
    return machine;
}

bool RowStalled(const RowReport& row, std::int64_t nowMs, std::int64_t stallMs) {
    return row.outcome == OutcomeText(Outcome::Running) && nowMs - row.changedMs >= stallMs;
}

}  // namespace orlo
