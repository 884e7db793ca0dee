// What a command, a row and a broker URL must look like before the fleet uses them.

#include "orlo/fleet/fleet_messages.h"
#include "orlo/fleet/fleet_settings.h"

#include <gtest/gtest.h>

namespace orlo {
namespace {

using Verdict = CommandCheck::Verdict;

TEST(FleetCommands, EachMessageIsAcceptedRefusedOrDropped) {
    const std::string big(1500, 'x');
    const struct {
        const char* what;
        StreamFields fields;
        Verdict verdict;
        const char* problemHas;
    } cases[] = {
        {"login on all rows", {{"sender", "ops@hq"}, {"action", "login"}}, Verdict::Accepted, ""},
        {"stop on rows", {{"sender", "ops@hq"}, {"action", "stop"}, {"rows", "3,1"}}, Verdict::Accepted, ""},
        {"start a mode",
         {{"sender", "ops@hq"}, {"action", "start"}, {"mode", "下一点"}},
         Verdict::Accepted,
         ""},
        {"no sender", {{"action", "login"}}, Verdict::Malformed, "no sender"},
        {"a sender with spaces",
         {{"sender", "rm -rf"}, {"action", "login"}},
         Verdict::Malformed,
         "no sender"},
        {"oversized field", {{"sender", "ops"}, {"action", "start"}, {"mode", big}}, Verdict::Malformed, ""},
        {"too many fields",
         {{"sender", "ops"},
          {"a", "1"},
          {"b", "2"},
          {"c", "3"},
          {"d", "4"},
          {"e", "5"},
          {"f", "6"},
          {"g", "7"},
          {"h", "8"}},
         Verdict::Malformed,
         "oversized"},
        {"not UTF-8", {{"sender", "ops"}, {"action", "\xff\xfe"}}, Verdict::Malformed, "plain text"},
        {"a control character", {{"sender", "ops"}, {"action", "login\n"}}, Verdict::Malformed, "plain text"},
        {"a field twice",
         {{"sender", "ops"}, {"action", "login"}, {"action", "stop"}},
         Verdict::Malformed,
         "twice"},
        {"unknown action", {{"sender", "ops"}, {"action", "shell"}}, Verdict::Refused, "not one of"},
        {"a program to run",
         {{"sender", "ops"}, {"action", "start"}, {"program", "/bin/sh"}},
         Verdict::Refused,
         "\"program\""},
        {"a path",
         {{"sender", "ops"}, {"action", "login"}, {"path", "/etc/passwd"}},
         Verdict::Refused,
         "\"path\""},
        {"start without a mode", {{"sender", "ops"}, {"action", "start"}}, Verdict::Refused, "no task mode"},
        {"a mode on stop",
         {{"sender", "ops"}, {"action", "stop"}, {"mode", "x"}},
         Verdict::Refused,
         "only start"},
        {"row 0", {{"sender", "ops"}, {"action", "stop"}, {"rows", "0"}}, Verdict::Refused, "rows"},
        {"row 201", {{"sender", "ops"}, {"action", "stop"}, {"rows", "201"}}, Verdict::Refused, "rows"},
        {"a row twice", {{"sender", "ops"}, {"action", "stop"}, {"rows", "2,2"}}, Verdict::Refused, "rows"},
        {"rows as words",
         {{"sender", "ops"}, {"action", "stop"}, {"rows", "1;reboot"}},
         Verdict::Refused,
         "rows"},
    };
    for (const auto& c : cases) {
        const CommandCheck check = CheckCommand("1-0", c.fields);
        EXPECT_EQ(check.verdict, c.verdict) << c.what << ": " << check.problem;
        EXPECT_NE(check.problem.find(c.problemHas), std::string::npos) << c.what << ": " << check.problem;
        if (c.verdict == Verdict::Accepted) {
            EXPECT_TRUE(check.problem.empty()) << c.what;
        }
    }
    const CommandCheck stop =
        CheckCommand("7-1", {{"sender", "ops@hq"}, {"action", "stop"}, {"rows", "3,1"}});
    EXPECT_EQ(stop.command.id, "7-1");
    EXPECT_EQ(stop.command.sender, "ops@hq");
    EXPECT_EQ(stop.command.action, FleetAction::Stop);
    EXPECT_EQ(stop.command.rows, (std::vector<int>{1, 3}));
}

TEST(FleetCommands, WhatASenderWritesReadsBackAsTheSameCommand) {
    for (const FleetAction action : {FleetAction::Login, FleetAction::Stop, FleetAction::StopLogin,
                                     FleetAction::CloseGames, FleetAction::Start}) {
        FleetCommand sent{"", "tool@b", action, action == FleetAction::Start ? "到30级" : "", {2, 5, 200}};
        const CommandCheck check = CheckCommand("9-0", CommandFields(sent));
        ASSERT_EQ(check.verdict, Verdict::Accepted) << ActionName(action) << ": " << check.problem;
        EXPECT_EQ(check.command.action, action);
        EXPECT_EQ(check.command.mode, sent.mode);
        EXPECT_EQ(check.command.rows, sent.rows);
        EXPECT_EQ(ActionByName(ActionName(action)), action);
    }
    EXPECT_EQ(RowsText({}), "all");
    EXPECT_EQ(ParseRows("all"), std::vector<int>{});
    EXPECT_FALSE(ParseRows("1,"));
    EXPECT_FALSE(ParseRows("-1"));
    const auto ack = ParseAck(AckFields({"5-0", "ops", {false, "“一键登录”还在运行\n"}}));
    ASSERT_TRUE(ack);
    EXPECT_FALSE(ack->outcome.done);
    EXPECT_EQ(ack->outcome.reason, "“一键登录”还在运行 ");
    EXPECT_FALSE(ParseAck({{"command", "5-0"}, {"outcome", "maybe"}}));
}

TEST(FleetRows, RowsAndMachinesReadBackAndStalledRowsAreTheRunningOnesLeftUnchanged) {
    const RowReport row{7,
                        "acc\x1f"
                        "ount",
                        "登录\n中", "运行中", 1000};
    const auto back = DecodeRow(7, EncodeRow(row));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->account, "acc ount");
    EXPECT_EQ(back->status, "登录 中");
    EXPECT_EQ(back->outcome, "运行中");
    EXPECT_EQ(back->changedMs, 1000);
    for (const char* bad : {"",
                            "a\x1f"
                            "b\x1f"
                            "c",
                            "a\x1f"
                            "b\x1f"
                            "c\x1f"
                            "x",
                            "a\x1f"
                            "b\x1f"
                            "c\x1f"
                            "1\x1f"
                            "2"})
        EXPECT_FALSE(DecodeRow(1, bad)) << bad;

    const auto machine = ParseMachine({{"name", "a"},
                                       {"heartbeat", "5000"},
                                       {"running", "2"},
                                       {"rows", "3"},
                                       {"r:2", EncodeRow({2, "b", "s", "运行中", 1})},
                                       {"r:1", EncodeRow({1, "a", "s", "完成", 1})},
                                       {"r:999", EncodeRow({999, "x", "s", "运行中", 1})},
                                       {"r:3", "garbage"}});
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->counts.running, 2);
    ASSERT_EQ(machine->rows.size(), 2u);
    EXPECT_EQ(machine->rows[0].row, 1);
    EXPECT_EQ(machine->rows[1].row, 2);
    EXPECT_FALSE(ParseMachine({{"name", "a"}}));
    EXPECT_FALSE(ParseMachine({{"heartbeat", "1"}}));

    const struct {
        const char* outcome;
        std::int64_t changed;
        bool stalled;
    } stalls[] = {{"运行中", 0, true}, {"运行中", 4000, true}, {"运行中", 4001, false},
                  {"完成", 0, false},  {"失败", 0, false},     {"空闲", 0, false}};
    for (const auto& s : stalls)
        EXPECT_EQ(RowStalled({1, "a", "x", s.outcome, s.changed}, 10000, 6000), s.stalled)
            << s.outcome << " " << s.changed;
}

TEST(FleetSettingsTest, BrokerUrlsAndMachineNames) {
    const struct {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* user;
        const char* problemHas;
    } cases[] = {
        {"redis://127.0.0.1:6400", true, "127.0.0.1", 6400, "", ""},
        {"redis://broker", true, "broker", 6379, "", ""},
        {"redis://orlo-a@broker:7000/2", true, "broker", 7000, "orlo-a", ""},
        {"rediss://broker:6380", false, "", 0, "", "TLS"},
        {"redis://orlo-a:secret@broker", false, "", 0, "", "password"},
        {"http://broker", false, "", 0, "", "redis://"},
        {"redis://:6379", false, "", 0, "", "no host"},
        {"redis://broker:0", false, "", 0, "", "port"},
        {"redis://broker:http", false, "", 0, "", "port"},
        {"redis://broker/99", false, "", 0, "", "database"},
    };
    for (const auto& c : cases) {
        std::string problem;
        const auto address = ParseBrokerUrl(c.url, problem);
        ASSERT_EQ(address.has_value(), c.ok) << c.url << ": " << problem;
        if (c.ok) {
            EXPECT_EQ(address->host, c.host) << c.url;
            EXPECT_EQ(address->port, c.port) << c.url;
            EXPECT_EQ(address->user, c.user) << c.url;
        } else {
            EXPECT_NE(problem.find(c.problemHas), std::string::npos) << c.url << ": " << problem;
            EXPECT_EQ(problem.find("secret"), std::string::npos) << c.url;
        }
    }
    for (const char* good : {"a", "machine-07", "A_b"}) EXPECT_TRUE(ValidMachineName(good)) << good;
    for (const char* bad : {"", "a:b", "a b", "../x", "机器", "a*"})
        EXPECT_FALSE(ValidMachineName(bad)) << bad;
    EXPECT_FALSE(ValidMachineName(std::string(65, 'a')));
    EXPECT_TRUE(ValidMachineName(DefaultMachineName()));
}

}  // namespace
}  // namespace orlo
