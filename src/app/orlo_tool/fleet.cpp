// orlo-tool fleet status [MACHINE] and orlo-tool fleet send MACHINE COMMAND [ROWS]: the fleet
// from a terminal, as the console's dock 机群 shows and commands it.
//
// The broker comes from --url (else the fleet settings in the current folder), the user from
// --user, the password from ORLO_FLEET_PASSWORD (else the settings): never from the command
// line, which every user of the machine can read.

#include "tool_command.h"

#include "orlo/fleet/fleet_client.h"
#include "orlo/fleet/fleet_settings.h"

#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orlo::tool {
namespace {

constexpr const char* kUsage =
    "status [MACHINE] [--stall SECONDS] | send MACHINE|all COMMAND [ROWS]  [--url URL] [--user USER]";

int Usage() {
    std::fprintf(stderr, "usage: orlo-tool fleet %s\n", kUsage);
    std::fprintf(stderr,
                 "  COMMAND: login, stop, stop-login, close-games, or start:MODE (a text of a mode box)\n");
    std::fprintf(stderr, "  ROWS: all (the default) or row numbers, e.g. 1,3,5\n");
    return 2;
}

std::string Age(std::int64_t ms) {
    const std::int64_t s = ms < 0 ? 0 : ms / 1000;
    return std::to_string(s) + "s";
}

std::string Sender() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const char* user = std::getenv("USER");
    std::string sender = "orlo-tool:" + std::string(user && *user ? user : "user") + "@" + host;
    for (char& c : sender)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' && c != '@' &&
            c != ':')
            c = '-';
    return sender.substr(0, 128);
}

int Status(FleetClient& client, const std::vector<std::string>& names, int stallSeconds) {
    std::string problem;
    const auto picture = client.picture(problem);
    if (!picture) {
        std::fprintf(stderr, "orlo-tool fleet: %s\n", problem.c_str());
        return 1;
    }
    if (names.empty()) {
        std::printf("machine\theartbeat\trunning\tdone\tstopped\tfailed\trows\tstalled\tcommand\n");
        for (const MachineReport& m : picture->machines) {
            int stalled = 0;
            for (const RowReport& r : m.rows)
                stalled += RowStalled(r, picture->brokerNowMs, stallSeconds * 1000LL);
            std::printf("%s\t%s ago\t%d\t%d\t%d\t%d\t%d\t%d\t%s\n", m.name.c_str(),
                        Age(picture->brokerNowMs - m.heartbeatMs).c_str(), m.counts.running, m.counts.done,
                        m.counts.stopped, m.counts.failed, m.rowCount, stalled,
                        m.command.empty()
                            ? "-"
                            : (m.command + " for " + Age(picture->brokerNowMs - m.commandSinceMs)).c_str());
        }
        std::printf("%zu machines\n", picture->machines.size());
        return 0;
    }
    for (const MachineReport& m : picture->machines) {
        if (m.name != names.front()) continue;
        std::printf("row\taccount\tstatus\toutcome\tunchanged\n");
        for (const RowReport& r : m.rows)
            std::printf("%d\t%s\t%s\t%s\t%s%s\n", r.row, r.account.c_str(), r.status.c_str(),
                        r.outcome.c_str(), Age(picture->brokerNowMs - r.changedMs).c_str(),
                        RowStalled(r, picture->brokerNowMs, stallSeconds * 1000LL) ? "\tstalled" : "");
        return 0;
    }
    std::fprintf(stderr, "orlo-tool fleet: machine \"%s\" is not in the fleet\n", names.front().c_str());
    return 1;
}

int Send(FleetClient& client, const std::vector<std::string>& words) {
    if (words.size() < 2 || words.size() > 3) return Usage();
    FleetCommand command;
    command.sender = Sender();
    const std::string& what = words[1];
    if (what.rfind("start:", 0) == 0) {
        command.action = FleetAction::Start;
        command.mode = what.substr(6);
    } else if (const auto action = ActionByName(what); action && *action != FleetAction::Start) {
        command.action = *action;
    } else {
        std::fprintf(stderr, "orlo-tool fleet: \"%s\" is not a command of the console\n", what.c_str());
        return Usage();
    }
    const auto rows = ParseRows(words.size() == 3 ? words[2] : "all");
    if (!rows) {
        std::fprintf(stderr, "orlo-tool fleet: rows are \"all\" or numbers from 1 to 200, e.g. 1,3,5\n");
        return 2;
    }
    command.rows = *rows;
    std::vector<std::string> machines;
    std::string problem;
    if (words[0] == "all") {
        const auto picture = client.picture(problem);
        if (!picture) {
            std::fprintf(stderr, "orlo-tool fleet: %s\n", problem.c_str());
            return 1;
        }
        for (const MachineReport& m : picture->machines) machines.push_back(m.name);
    } else {
        machines.push_back(words[0]);
    }
    int status = 0;
    for (const std::string& machine : machines) {
        const auto id = client.send(machine, command, problem);
        if (!id) {
            std::printf("%s\tnot sent\t%s\n", machine.c_str(), problem.c_str());
            status = 1;
            continue;
        }
        const auto ack = client.awaitAck(machine, *id, std::chrono::seconds(15), problem);
        if (!ack) {
            std::printf("%s\tno answer\t%s\n", machine.c_str(), problem.c_str());
            status = 1;
        } else if (ack->outcome.done) {
            std::printf("%s\tdone\n", machine.c_str());
        } else {
            std::printf("%s\trefused\t%s\n", machine.c_str(), ack->outcome.reason.c_str());
            status = 1;
        }
    }
    return status;
}

int RunFleet(const std::vector<std::string>& args) {
    FleetSettings settings = LoadFleetSettings(std::filesystem::current_path().string());
    if (const char* password = std::getenv("ORLO_FLEET_PASSWORD")) settings.password = password;
    std::vector<std::string> words;
    int stall = 120;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--url" && hasValue) {
            settings.url = args[++i];
        } else if (arg == "--user" && hasValue) {
            settings.user = args[++i];
        } else if (arg == "--stall" && hasValue) {
            stall = std::atoi(args[++i].c_str());
            if (stall < 1) return Usage();
        } else if (arg.starts_with("--")) {
            return Usage();
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty() || (words[0] != "status" && words[0] != "send")) return Usage();
    if (!settings.enabled()) {
        std::fprintf(
            stderr,
            "orlo-tool fleet: no broker: give --url redis://HOST:PORT (or save one in 设置 > 机群…)\n");
        return 2;
    }
    FleetClient client;
    std::string problem;
    bool refused = false;
    if (!client.open(settings, problem, &refused)) {
        std::fprintf(stderr, "orlo-tool fleet: %s\n", problem.c_str());
        return refused ? 2 : 1;
    }
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (words[0] == "status") return rest.size() > 1 ? Usage() : Status(client, rest, stall);
    return Send(client, rest);
}

const RegisterToolCommand kRegistration{{
    "fleet",
    kUsage,
    "the fleet on its Redis broker: every machine (or one machine's rows), or a console command sent to a "
    "machine "
    "and its answer",
    RunFleet,
}};

}  // namespace
}  // namespace orlo::tool
