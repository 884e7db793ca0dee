// Orlo machines in a fleet, on a real redis-server the test starts on a loopback port of its
// own and ends: two runtimes publish and the fleet's reader sees both; a command for one machine
// runs there only and is answered; the broker killed mid-run and restarted; a wrong password or
// ACL refused clearly; malformed messages dropped; a stalled row marked. The runtimes have no
// game clients: what the fleet publishes and commands is the table and the console's buttons.

#include "orlo/core/clock.h"
#include "orlo/core/commands.h"
#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo/core/thread_context.h"
#include "orlo/fleet/fleet_client.h"
#include "orlo/fleet/fleet_link.h"
#include "orlo_test/eventually.h"
#include "orlo_test/program_run.h"
#include "orlo_test/redis_server.h"
#include "quick_link.h"

#include <hiredis/hiredis.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace orlo {
namespace {

using namespace std::chrono_literals;
using test::Eventually;
using test::RedisServer;

// The broker's own user, for what the test puts there and reads back unfiltered.
class Admin {
public:
    explicit Admin(int port) : c_(redisConnect("127.0.0.1", port)) {
        if (!c_ || c_->err) throw std::runtime_error("admin connection failed");
    }
    ~Admin() { redisFree(c_); }
    // The reply's texts, flattened (arrays walked depth first); an error reply as "ERR:...".
    std::vector<std::string> run(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        auto* reply = static_cast<redisReply*>(
            redisCommandArgv(c_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
        std::vector<std::string> out;
        Flatten(reply, out);
        if (reply) freeReplyObject(reply);
        return out;
    }

private:
    static void Flatten(const redisReply* r, std::vector<std::string>& out) {
        if (!r) return;
        if (r->type == REDIS_REPLY_ARRAY)
            for (std::size_t i = 0; i < r->elements; ++i) Flatten(r->element[i], out);
        else if (r->type == REDIS_REPLY_INTEGER)
            out.push_back(std::to_string(r->integer));
        else if (r->type == REDIS_REPLY_ERROR)
            out.push_back("ERR:" + std::string(r->str, r->len));
        else if (r->str)
            out.emplace_back(r->str, r->len);
    }
    redisContext* c_;
};

bool Has(const std::vector<std::string>& texts, std::string_view part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

using test::QuickLink;

// One Orlo: a runtime with `rows` accounts (passwords in their cells) and its fleet link, whose
// commands are recorded and answered by `answer`.
struct Machine {
    Machine(std::string name, const std::string& url, int rows, std::string user = {},
            std::string password = {})
        : name(std::move(name)) {
        for (int r = 1; r <= rows; ++r) {
            rt.table.appendRow();
            rt.table.setCell(r, 0, std::to_string(r));
            rt.table.setCell(r, 1, this->name + "-acc" + std::to_string(r));
            rt.table.setCell(r, 2, "Pw-" + this->name + "-" + std::to_string(r) + "-secret");
            rt.table.setStatus(r, "未绑定");
        }
        settings = FleetSettings{url, std::move(user), std::move(password), this->name};
        relink();
    }
    // The link ended and started again, as when the program restarts.
    void relink() {
        link.reset();
        link = std::make_unique<FleetLink>(
            rt, settings,
            [this](const FleetCommand& c, const std::stop_token&) {
                std::lock_guard lock(mutex);
                received.push_back(c);
                return answer(c);
            },
            QuickLink());
    }
    std::vector<FleetCommand> commands() {
        std::lock_guard lock(mutex);
        return received;
    }
    void setAnswer(std::function<FleetOutcome(const FleetCommand&)> f) {
        std::lock_guard lock(mutex);
        answer = std::move(f);
    }
    bool connected() const { return link->status().state == FleetState::Connected; }

    std::string name;
    FleetSettings settings;
    SystemClock clock;
    MapOptions options;
    Runtime rt{clock, options};
    std::mutex mutex;
    std::vector<FleetCommand> received;
    std::function<FleetOutcome(const FleetCommand&)> answer = [](const FleetCommand&) {
        return FleetOutcome{true, {}};
    };
    std::unique_ptr<FleetLink> link;  // last: ends before the runtime
};

// The fleet's reader, for the test.
struct Reader {
    explicit Reader(const std::string& url, std::string user = {}, std::string password = {}) {
        std::string problem;
        if (!client.open({url, std::move(user), std::move(password), "reader"}, problem))
            throw std::runtime_error(problem);
    }
    std::optional<MachineReport> machine(const std::string& name) {
        std::string problem;
        const auto picture = client.picture(problem);
        if (!picture) {
            // The reader's connection went with the broker: open it again.
            client.open(settings, problem);
            return std::nullopt;
        }
        nowMs = picture->brokerNowMs;
        for (const MachineReport& m : picture->machines)
            if (m.name == name) return m;
        return std::nullopt;
    }
    std::string status(const std::string& name, int row) {
        const auto m = machine(name);
        if (!m) return "(no machine)";
        for (const RowReport& r : m->rows)
            if (r.row == row) return r.status;
        return "(no row)";
    }
    FleetSettings settings;
    FleetClient client;
    std::int64_t nowMs = 0;
};

class FleetBroker : public ::testing::Test {
protected:
    RedisServer broker;
};

TEST_F(FleetBroker, TwoMachinesPublishAndTheReaderSeesBothWithoutPasswords) {
    Machine a("machine-a", broker.url(), 3), b("machine-b", broker.url(), 2);
    Reader reader(broker.url());
    reader.settings = {broker.url(), "", "", "reader"};
    ASSERT_TRUE(Eventually([&] { return reader.machine("machine-a") && reader.machine("machine-b"); }))
        << "awaited both machines in the fleet; a: " << FleetStatusText(a.link->status())
        << ", b: " << FleetStatusText(b.link->status());

    a.rt.table.setStatus(2, "账号登录中");
    b.rt.table.setStatus(1, "已登录");
    b.rt.rowOutcomes.set(1, Outcome::Done);  // the counts are the outcomes, never the texts
    ASSERT_TRUE(Eventually([&] { return reader.status("machine-a", 2) == "账号登录中"; }))
        << "awaited row 2 of a; it reads " << reader.status("machine-a", 2);
    ASSERT_TRUE(Eventually([&] { return reader.status("machine-b", 1) == "已登录"; }))
        << "awaited row 1 of b; it reads " << reader.status("machine-b", 1);
    ASSERT_TRUE(Eventually([&] {
        const auto m = reader.machine("machine-b");
        return m && m->counts.done == 1;
    })) << "awaited b's counts after the heartbeat";

    const auto ma = reader.machine("machine-a");
    ASSERT_TRUE(ma);
    EXPECT_EQ(ma->rowCount, 3);
    ASSERT_EQ(ma->rows.size(), 3u);
    EXPECT_EQ(ma->rows[0].account, "machine-a-acc1");
    EXPECT_EQ(reader.machine("machine-b")->rows.size(), 2u);

    // The change stream holds each change once, in order.
    Admin admin(broker.port());
    const auto changes = admin.run({"XRANGE", ChangesKey("machine-a"), "-", "+"});
    EXPECT_TRUE(Has(changes, "账号登录中"));
    // Nothing on the broker holds a password, in any key.
    const auto keys = admin.run({"KEYS", "*"});
    ASSERT_GE(keys.size(), 6u);
    for (const std::string& key : keys) {
        const std::string type = admin.run({"TYPE", key}).at(0);
        const auto content =
            type == "hash" ? admin.run({"HGETALL", key}) : admin.run({"XRANGE", key, "-", "+"});
        EXPECT_FALSE(Has(content, "secret")) << key;
        EXPECT_FALSE(Has(content, "Pw-")) << key;
    }
    // A machine that goes drops out once its hash expires (3 s here), or at once when it ends
    // the link... it does not delete its hash, so the expiry is what removes it.
    EXPECT_GT(std::stoll(admin.run({"PTTL", MachineKey("machine-a")}).at(0)), 0);
}

TEST_F(FleetBroker, ACommandForMachineBRunsOnBOnlyAndIsAnswered) {
    Machine a("a", broker.url(), 2), b("b", broker.url(), 3);
    Reader reader(broker.url());
    ASSERT_TRUE(Eventually([&] { return a.connected() && b.connected(); }))
        << "awaited both links; a: " << FleetStatusText(a.link->status())
        << ", b: " << FleetStatusText(b.link->status());
    ASSERT_TRUE(Eventually([&] { return reader.machine("b").has_value(); }));

    std::string problem;
    const auto id = reader.client.send("b", {"", "ops@hq", FleetAction::Login, "", {2, 3}}, problem);
    ASSERT_TRUE(id) << problem;
    const auto ack = reader.client.awaitAck("b", *id, 10s, problem);
    ASSERT_TRUE(ack) << problem;
    EXPECT_TRUE(ack->outcome.done) << ack->outcome.reason;
    EXPECT_EQ(ack->sender, "ops@hq");
    ASSERT_EQ(b.commands().size(), 1u);
    EXPECT_EQ(b.commands()[0].action, FleetAction::Login);
    EXPECT_EQ(b.commands()[0].rows, (std::vector<int>{2, 3}));
    EXPECT_TRUE(a.commands().empty());

    // A press the machine refuses is answered with its reason.
    b.setAnswer([](const FleetCommand&) { return FleetOutcome{false, "“一键登录”还在运行"}; });
    const auto again = reader.client.send("b", {"", "ops@hq", FleetAction::Login, "", {}}, problem);
    ASSERT_TRUE(again) << problem;
    const auto refused = reader.client.awaitAck("b", *again, 10s, problem);
    ASSERT_TRUE(refused) << problem;
    EXPECT_FALSE(refused->outcome.done);
    EXPECT_EQ(refused->outcome.reason, "“一键登录”还在运行");
    EXPECT_EQ(b.commands().size(), 2u);

    // A machine not in the fleet gets nothing.
    EXPECT_FALSE(reader.client.send("c", {"", "ops@hq", FleetAction::Stop, "", {}}, problem));
    EXPECT_NE(problem.find("not in the fleet"), std::string::npos) << problem;
    EXPECT_TRUE(a.commands().empty());
}

TEST_F(FleetBroker, KilledBrokerLeavesBothMachinesWorkingAndBothComeBackAfterARestart) {
    Machine a("a", broker.url(), 2), b("b", broker.url(), 2);
    Reader reader(broker.url());
    reader.settings = {broker.url(), "", "", "reader"};
    ASSERT_TRUE(Eventually([&] { return reader.machine("a") && reader.machine("b"); }));

    broker.kill();
    ASSERT_TRUE(Eventually([&] {
        return a.link->status().state == FleetState::Disconnected &&
               b.link->status().state == FleetState::Disconnected;
    })) << "awaited both links disconnected; a: "
        << FleetStatusText(a.link->status());
    // The machines go on: status writes return at once, a command starts and stops its workers.
    for (int i = 0; i < 100; ++i) a.rt.table.setStatus(1, "第" + std::to_string(i) + "步");
    b.rt.table.setStatus(2, "断线时写的");
    b.rt.table.setChecked(1, 1);
    b.rt.gameWindows.push_back(1);
    ASSERT_TRUE(b.rt.startCommand(kTestCommand, TestCommand));
    ASSERT_TRUE(Eventually([&] { return b.rt.table.status(1) == "开始运行"; }));
    EXPECT_EQ(a.rt.table.status(1), "第99步");

    ASSERT_TRUE(broker.start());  // empty: nothing was saved
    ASSERT_TRUE(Eventually(
        [&] { return reader.status("a", 1) == "第99步" && reader.status("b", 2) == "断线时写的"; }, 20s))
        << "awaited both machines republished; a row 1: " << reader.status("a", 1)
        << "; a: " << FleetStatusText(a.link->status()) << "; b: " << FleetStatusText(b.link->status());
    EXPECT_TRUE(a.connected());
    EXPECT_GE(a.link->status().connections, 2);
    // Commands work again: the group was made anew.
    std::string problem;
    const auto id = reader.client.send("a", {"", "ops", FleetAction::Stop, "", {}}, problem);
    ASSERT_TRUE(id) << problem;
    ASSERT_TRUE(reader.client.awaitAck("a", *id, 10s, problem)) << problem;
    EXPECT_EQ(a.commands().size(), 1u);
}

TEST_F(FleetBroker, ChangesBeyondTheQueueWhileTheBrokerIsAwayAreDroppedOldestFirstAndCounted) {
    FleetLinkOptions options = QuickLink();
    options.queueLimit = 10;
    SystemClock clock;
    MapOptions opts;
    Runtime rt(clock, opts);
    rt.table.appendRow();
    broker.kill();
    FleetLink link(rt, {broker.url(), "", "", "q"}, {}, options);
    for (int i = 0; i < 25; ++i) rt.table.setStatus(1, std::to_string(i));
    EXPECT_EQ(link.status().dropped, 15);
    ASSERT_TRUE(broker.start());
    Admin admin(broker.port());
    ASSERT_TRUE(Eventually([&] {
        return admin.run({"XLEN", ChangesKey("q")}) == std::vector<std::string>{"10"};
    })) << "awaited the 10 queued changes; the stream holds "
        << admin.run({"XLEN", ChangesKey("q")}).at(0);
    const auto changes = admin.run({"XRANGE", ChangesKey("q"), "-", "+"});
    EXPECT_TRUE(Has(changes, "24"));
    EXPECT_FALSE(std::find(changes.begin(), changes.end(), "14") != changes.end());
    ASSERT_TRUE(Eventually([&] { return Has(admin.run({"HGET", MachineKey("q"), "dropped"}), "15"); }));
}

TEST(FleetAccess, AWrongPasswordOrAnotherMachinesKeysAreRefusedClearly) {
    // The ACL lines of docs/fleet.md, for machines a and b and the operator's console.
    const std::string machineRules =
        "resetchannels -@all +@connection +time +hset +hgetall +hget +del +pexpire +exists +multi +exec "
        "+xadd "
        "+xrange +xgroup|create +xreadgroup +xack +scan";
    RedisServer broker({
        "user default on nopass ~* &* +@all",
        "user orlo-a on >pw-a resetkeys ~orlo:machine:a ~orlo:changes:a ~orlo:cmd:a ~orlo:ack:a %R~orlo:* " +
            machineRules,
        "user orlo-b on >pw-b resetkeys ~orlo:machine:b ~orlo:changes:b ~orlo:cmd:b ~orlo:ack:b %R~orlo:* " +
            machineRules,
        "user orlo-console on >pw-c resetkeys %R~orlo:* %W~orlo:cmd:* resetchannels -@all +@connection +time "
        "+hgetall +exists +scan +xadd +xrange",
    });
    Machine a("a", broker.url(), 2, "orlo-a", "pw-a");
    Machine wrong("b", broker.url(), 1, "orlo-b", "not-the-password");
    Machine trespasser("b", broker.url(), 1, "orlo-a", "pw-a");  // a's user, b's keys
    ASSERT_TRUE(Eventually([&] { return a.connected(); })) << FleetStatusText(a.link->status());
    ASSERT_TRUE(Eventually([&] { return wrong.link->status().state == FleetState::Refused; }))
        << FleetStatusText(wrong.link->status());
    const std::string wrongText = FleetStatusText(wrong.link->status());
    EXPECT_NE(wrongText.find("orlo-b"), std::string::npos) << wrongText;
    EXPECT_NE(wrongText.find("WRONGPASS"), std::string::npos) << wrongText;
    EXPECT_EQ(wrongText.find("not-the-password"), std::string::npos) << wrongText;
    ASSERT_TRUE(Eventually([&] { return trespasser.link->status().state == FleetState::Refused; }))
        << FleetStatusText(trespasser.link->status());
    const std::string trespassText = FleetStatusText(trespasser.link->status());
    EXPECT_NE(trespassText.find("NOPERM"), std::string::npos) << trespassText;
    EXPECT_NE(trespassText.find("\"b\""), std::string::npos) << trespassText;

    // A machine's user reads the fleet but sends other machines no commands; the console's
    // user does.
    Admin(broker.port()).run({"HSET", MachineKey("c"), "name", "c", "heartbeat", "1"});
    Reader asA(broker.url(), "orlo-a", "pw-a");
    ASSERT_TRUE(Eventually([&] { return asA.machine("a").has_value(); }));
    ASSERT_TRUE(asA.machine("c").has_value());
    std::string problem;
    EXPECT_FALSE(asA.client.send("c", {"", "a", FleetAction::Stop, "", {}}, problem));
    EXPECT_NE(problem.find("NOPERM"), std::string::npos) << problem;
    Reader console(broker.url(), "orlo-console", "pw-c");
    const auto id = console.client.send("a", {"", "console", FleetAction::Stop, "", {}}, problem);
    ASSERT_TRUE(id) << problem;
    const auto ack = console.client.awaitAck("a", *id, 10s, problem);
    ASSERT_TRUE(ack) << problem;
    EXPECT_TRUE(ack->outcome.done);
    EXPECT_TRUE(trespasser.commands().empty());
}

TEST_F(FleetBroker, MalformedAndForeignMessagesAreDroppedOrRefusedAndTheReaderGoesOn) {
    Machine a("a", broker.url(), 2);
    ASSERT_TRUE(Eventually([&] { return a.connected(); })) << FleetStatusText(a.link->status());
    Admin admin(broker.port());
    const std::string stream = CommandsKey("a");
    const struct {
        std::vector<std::string> fields;
        bool answered;  // refused with an answer; otherwise dropped unanswered
    } messages[] = {
        {{"sender", "x", "action", "login", "mode", std::string(100000, 'm')}, false},
        {{"action", "login"}, false},
        {{"sender", "x", "action", "\xc3\x28"}, false},
        {{"junk", "1", "junk2", "2", "junk3", "3", "junk4", "4", "junk5", "5", "j6", "6", "j7", "7", "j8",
          "8", "j9", "9"},
         false},
        {{"sender", "x", "action", "exec"}, true},
        {{"sender", "x", "action", "start", "program", "/bin/sh -c reboot"}, true},
        {{"sender", "x", "action", "login", "path", "../../etc/passwd"}, true},
        {{"sender", "x", "action", "stop", "rows", "1 2"}, true},
    };
    std::vector<std::string> ids;
    for (const auto& m : messages) {
        std::vector<std::string> xadd{"XADD", stream, "*"};
        xadd.insert(xadd.end(), m.fields.begin(), m.fields.end());
        ids.push_back(admin.run(xadd).at(0));
    }
    const std::string good =
        admin.run({"XADD", stream, "*", "sender", "ops", "action", "close-games", "rows", "2"}).at(0);
    ASSERT_TRUE(Eventually([&] { return a.commands().size() == 1; }))
        << "awaited the good command after the bad ones";
    EXPECT_EQ(a.commands()[0].action, FleetAction::CloseGames);
    EXPECT_EQ(a.commands()[0].id, good);
    ASSERT_TRUE(Eventually([&] { return a.link->status().commandsDone == 1; }));
    const FleetStatus status = a.link->status();
    EXPECT_EQ(status.messagesDropped, 4);
    EXPECT_EQ(status.commandsRefused, 4);
    FleetClient reader;
    std::string problem;
    ASSERT_TRUE(reader.open({broker.url(), "", "", "r"}, problem)) << problem;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto ack = reader.ack("a", ids[i], problem);
        EXPECT_EQ(ack.has_value(), messages[i].answered) << "message " << i;
        if (ack) {
            EXPECT_FALSE(ack->outcome.done) << "message " << i;
        }
    }
    // Nothing is left pending in the group.
    EXPECT_EQ(admin.run({"XPENDING", stream, std::string(kCommandGroup)}).at(0), "0");
    EXPECT_TRUE(a.connected());
}

TEST_F(FleetBroker, ARunningRowLeftUnchangedIsMarkedStalledAndABusyOneIsNot) {
    Machine a("a", broker.url(), 2);
    // Workers hold rows 1 and 2 running: row 1 keeps its status, row 2 keeps changing.
    a.rt.startWorker([](Runtime&, int) { PreciseDelay(3600000); }, 1);
    a.rt.startWorker([](Runtime&, int) { PreciseDelay(3600000); }, 2);
    a.rt.table.setStatus(1, "挂机中");
    Reader reader(broker.url());
    constexpr std::int64_t kStallMs = 3000;  // far above the publishing lag of a loaded machine
    bool stalled1 = false, stalled2 = false;
    int step = 0;
    ASSERT_TRUE(Eventually(
        [&] {
            a.rt.table.setStatus(2, "打怪第" + std::to_string(++step) + "只");  // row 2 keeps changing
            const auto m = reader.machine("a");
            if (!m || m->rows.size() != 2) return false;
            stalled1 = RowStalled(m->rows[0], reader.nowMs, kStallMs);
            stalled2 = RowStalled(m->rows[1], reader.nowMs, kStallMs);
            return stalled1;
        },
        20s))
        << "awaited row 1 stalled";
    EXPECT_FALSE(stalled2);
    EXPECT_EQ(reader.machine("a")->rows[0].outcome, "运行中");
    EXPECT_EQ(reader.machine("a")->rows[1].outcome, "运行中");
}

TEST_F(FleetBroker, ACommandIsDoneOnceAcrossTheMachinesReconnects) {
    Machine a("a", broker.url(), 2);
    ASSERT_TRUE(Eventually([&] { return a.connected(); })) << FleetStatusText(a.link->status());
    Admin admin(broker.port());
    const std::string stream = CommandsKey("a");
    const auto xadd = [&](const char* action) {
        return admin.run({"XADD", stream, "*", "sender", "ops", "action", action}).at(0);
    };
    const auto actions = [&] {
        std::vector<FleetAction> list;
        for (const FleetCommand& c : a.commands()) list.push_back(c.action);
        return list;
    };

    // Sent while the machine was away: done when it comes back.
    a.link.reset();
    xadd("stop");
    a.relink();
    ASSERT_TRUE(Eventually([&] { return a.commands().size() == 1; })) << "awaited the command sent meanwhile";
    // Delivered to the machine but not yet acknowledged when it went (it ended mid-read): done
    // once, when it comes back.
    a.link.reset();
    xadd("close-games");
    ASSERT_EQ(admin
                  .run({"XREADGROUP", "GROUP", std::string(kCommandGroup), "a", "COUNT", "1", "STREAMS",
                        stream, ">"})
                  .size(),
              6u);  // the stream, the entry's id and its four texts
    a.relink();
    ASSERT_TRUE(Eventually([&] { return a.commands().size() == 2; })) << "awaited the pending command";
    // Another return runs neither again: the next command is the next one done.
    a.relink();
    xadd("stop-login");
    ASSERT_TRUE(Eventually([&] { return a.commands().size() >= 3; }));
    EXPECT_EQ(actions(),
              (std::vector<FleetAction>{FleetAction::Stop, FleetAction::CloseGames, FleetAction::StopLogin}));
    EXPECT_EQ(admin.run({"XPENDING", stream, std::string(kCommandGroup)}).at(0), "0");
}

#ifdef ORLO_TOOL_PATH
TEST_F(FleetBroker, OrloToolListsTheFleetAndSendsACommandThatIsAnswered) {
    Machine a("a", broker.url(), 2), b("b", broker.url(), 1);
    b.setAnswer([](const FleetCommand& c) {
        return c.mode.empty() || c.mode == "下一点" ? FleetOutcome{true, {}}
                                                    : FleetOutcome{false, "no mode box lists it"};
    });
    Reader reader(broker.url());
    ASSERT_TRUE(Eventually([&] { return reader.machine("a") && reader.machine("b"); }));
    a.rt.table.setStatus(2, "已登录");
    a.rt.rowOutcomes.set(2, Outcome::Done);
    ASSERT_TRUE(Eventually([&] {
        const auto m = reader.machine("a");
        return reader.status("a", 2) == "已登录" && m && m->rows.size() == 2 && m->rows[1].outcome == "完成";
    })) << "awaited row 2 of a at 已登录, 完成";
    const std::string url = broker.url();

    const auto status = test::RunProgram(ORLO_TOOL_PATH, {"fleet", "status", "--url", url});
    EXPECT_EQ(status.exit, 0) << status.out;
    EXPECT_NE(status.out.find("\na\t"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("\nb\t"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("2 machines"), std::string::npos) << status.out;
    const auto rows = test::RunProgram(ORLO_TOOL_PATH, {"fleet", "status", "a", "--url", url});
    EXPECT_EQ(rows.exit, 0) << rows.out;
    EXPECT_NE(rows.out.find("2\ta-acc2\t已登录\t完成"), std::string::npos) << rows.out;

    const struct {
        std::vector<std::string> args;
        int exit;
        const char* outHas;
    } sends[] = {
        {{"b", "start:下一点", "1"}, 0, "b\tdone"},
        {{"b", "start:格式化", "1"}, 1, "b\trefused\tno mode box lists it"},
        {{"c", "stop"}, 1, "not in the fleet"},
        {{"b", "reboot"}, 2, ""},
        {{"b", "stop", "1;ls"}, 2, ""},
    };
    for (const auto& s : sends) {
        std::vector<std::string> args{"fleet", "send"};
        args.insert(args.end(), s.args.begin(), s.args.end());
        args.insert(args.end(), {"--url", url});
        const auto run = test::RunProgram(ORLO_TOOL_PATH, args);
        EXPECT_EQ(run.exit, s.exit) << s.args[1] << ": " << run.out;
        EXPECT_NE(run.out.find(s.outHas), std::string::npos) << s.args[1] << ": " << run.out;
    }
    ASSERT_EQ(b.commands().size(), 2u);
    EXPECT_EQ(b.commands()[0].rows, std::vector<int>{1});
    EXPECT_TRUE(a.commands().empty());
    const auto all = test::RunProgram(ORLO_TOOL_PATH, {"fleet", "send", "all", "close-games", "--url", url});
    EXPECT_EQ(all.exit, 0) << all.out;
    EXPECT_EQ(a.commands().size(), 1u);
    EXPECT_EQ(b.commands().size(), 3u);
    EXPECT_EQ(test::RunProgram(ORLO_TOOL_PATH, {"fleet", "status", "--url", "rediss://127.0.0.1:1"}).exit, 2);
}
#endif

}  // namespace
}  // namespace orlo
