// Two consoles in one fleet, on a redis-server of the test's own: a command from the fleet
// presses the named button on its machine only and is answered; the fleet dock lists both
// machines, marks a stalled row and shows a lost broker. Qt draws offscreen; there are no game
// clients (a client system that records what the login asks of it).

#include "console/console_fixture.h"
#include "console/offscreen_app.h"
#include "orlo/base/log.h"
#include "orlo/console/fleet_dock.h"
#include "orlo/core/settings.h"
#include "orlo/core/thread_context.h"
#include "orlo/fleet/fleet_client.h"
#include "orlo/login/login.h"
#include "orlo_test/eventually.h"
#include "orlo_test/redis_server.h"
#include "quick_link.h"

#include <hiredis/hiredis.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace orlo {
namespace {

using namespace std::chrono_literals;
using test::SpinUntil;

// A machine with no game clients that counts the login's looks for them.
class CountingClients final : public ClientSystem {
public:
    std::vector<std::uint32_t> FindProcessesByName(std::string_view) override {
        ++looks;
        return {};
    }
    std::optional<std::uint32_t> LaunchClient(const std::filesystem::path&) override {
        ++launches;
        return std::nullopt;
    }
    WindowHandle FindWindowOfProcess(std::uint32_t) override { return 0; }
    bool SetWindowTitle(WindowHandle, std::string_view) override { return false; }
    bool KillProcess(std::uint32_t) override { return false; }
    std::atomic<int> looks{0}, launches{0};
};

using test::QuickLink;

// One console in the fleet: its own start-up folder with two accounts, the window with its
// buttons bound, and its link, whose commands press the window's buttons.
struct FleetConsole {
    FleetConsole(const std::string& name, const std::string& url) : machine(name) {
        QDir::setCurrent(dir.path());
        const QString accounts = dir.filePath(QStringLiteral("账号.txt"));
        test::WriteFile(accounts, test::Gbk(QString::fromStdString(name + "1=Pw-" + name + "-1\r\n" + name +
                                                                   "2=Pw-" + name + "-2\r\n")));
        window = std::make_unique<MainWindow>(rt, options, QString());
        BindCommands(*window, rt, clients);
        window->control(kAccountFileBox)->setText(accounts);
        window->control(kImportAccountsButton)->click();
        link = std::make_unique<FleetLink>(rt, FleetSettings{url, "", "", name},
                                           ConsoleFleetRunner(*window, rt), QuickLink());
    }
    ~FleetConsole() {
        link.reset();
        window.reset();
    }
    std::string machine;
    QTemporaryDir dir;
    test::InstantClock clock;
    CountingClients clients;
    ControlOptions options;
    Runtime rt{clock, options};
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<FleetLink> link;
};

class ConsoleFleet : public ::testing::Test {
protected:
    void SetUp() override {
        test::OffscreenApp();
        previous = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(previous); }

    // Sends `command` to `machine` and waits, serving the GUI thread (which presses the
    // buttons), for its answer.
    std::optional<FleetAck> sendAndAwait(const std::string& machine, const FleetCommand& command) {
        std::string problem;
        if (!reader.connected() && !reader.open({broker.url(), "", "", "reader"}, problem)) {
            ADD_FAILURE() << problem;
            return std::nullopt;
        }
        const auto id = reader.send(machine, command, problem);
        if (!id) {
            ADD_FAILURE() << problem;
            return std::nullopt;
        }
        std::optional<FleetAck> ack;
        if (!SpinUntil([&] { return (ack = reader.ack(machine, *id, problem)).has_value(); }, 10s))
            ADD_FAILURE() << "awaited the answer of " << machine << " to " << ActionName(command.action)
                          << " " << command.mode << ": " << problem;
        return ack;
    }
    bool inFleet(const std::string& machine) {
        std::string problem;
        if (!reader.connected() && !reader.open({broker.url(), "", "", "reader"}, problem)) return false;
        const auto picture = reader.picture(problem);
        if (!picture) return false;
        return std::any_of(picture->machines.begin(), picture->machines.end(),
                           [&](const MachineReport& m) { return m.name == machine && m.rowCount == 2; });
    }

    QString previous;
    test::RedisServer broker;
    FleetClient reader;
};

TEST_F(ConsoleFleet, ALoginSentToBRunsOnBOnlyAndEveryCommandIsAnswered) {
    FleetConsole a("a", broker.url()), b("b", broker.url());
    ASSERT_TRUE(SpinUntil([&] { return inFleet("a") && inFleet("b"); }, 10s))
        << "awaited both consoles with their two rows; a: " << FleetStatusText(a.link->status());

    const auto login = sendAndAwait("b", {"", "ops@hq", FleetAction::Login, "", {}});
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->outcome.done) << login->outcome.reason;
    ASSERT_TRUE(SpinUntil([&] { return b.clients.looks > 0; }, 10s))
        << "awaited b's login looking for clients";
    ASSERT_TRUE(SpinUntil([&] { return !b.rt.commandRunning(kLoginCommand.name); }, 10s));
    EXPECT_EQ(a.clients.looks, 0);
    EXPECT_EQ(a.clients.launches, 0);

    // A task by its mode text, on chosen rows: the mode chosen, those rows checked.
    a.rt.table.selectAll(false);
    b.rt.table.selectAll(false);
    const auto start = sendAndAwait("a", {"", "ops@hq", FleetAction::Start, "下一点", {2}});
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->outcome.done) << start->outcome.reason;
    EXPECT_EQ(a.window->control(kFieldActionBox)->currentText(), QStringLiteral("下一点"));
    EXPECT_EQ(a.rt.table.isChecked(1), 0);
    EXPECT_EQ(a.rt.table.isChecked(2), 1);
    EXPECT_EQ(b.rt.table.isChecked(2), 0);

    // What the console would not do is refused, with the reason.
    const struct {
        FleetCommand command;
        const char* reasonHas;
    } refusals[] = {
        {{"", "ops", FleetAction::Start, "格式化硬盘", {}}, "no mode box lists"},
        {{"", "ops", FleetAction::Login, "", {1}}, "takes no rows"},
        {{"", "ops", FleetAction::Stop, "", {3}}, "there is no row 3"},
    };
    for (const auto& r : refusals) {
        const auto ack = sendAndAwait("a", r.command);
        ASSERT_TRUE(ack);
        EXPECT_FALSE(ack->outcome.done) << r.reasonHas;
        EXPECT_NE(ack->outcome.reason.find(r.reasonHas), std::string::npos) << ack->outcome.reason;
    }
    // Stop on every row: every row checked, the stop pressed.
    const auto stop = sendAndAwait("a", {"", "ops", FleetAction::Stop, "", {}});
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->outcome.done) << stop->outcome.reason;
    EXPECT_EQ(a.rt.table.isChecked(1), 1);
    ASSERT_TRUE(
        SpinUntil([&] { return a.rt.table.status(1) == "停止" && a.rt.table.status(2) == "停止"; }, 10s))
        << "awaited a's rows stopped; row 1 reads " << a.rt.table.status(1);
    EXPECT_NE(b.rt.table.status(1), "停止");
}

TEST_F(ConsoleFleet, TheDockListsTheMachinesMarksAStalledRowAndShowsALostBroker) {
    FleetConsole a("a", broker.url()), b("b", broker.url());
    // Row 1 of b runs (a thread of the row lives) and keeps its status; row 2 of a keeps changing.
    // (The console's clock returns pauses at once: the worker holds its row until it is stopped.)
    b.rt.startWorker(
        [](Runtime&, int) {
            for (;;) {
                CancellationPoint();
                std::this_thread::sleep_for(5ms);
            }
        },
        1);
    b.rt.table.setStatus(1, "挂机中");
    FleetDock& dock = a.window->fleetDock();
    dock.setLinkStatus([&a] { return FleetStatusText(a.link->status()); });
    dock.setStallSeconds(1);
    dock.watch({broker.url(), "", "", "a"}, "console@a");
    const auto item = [&](const QString& name) -> QTreeWidgetItem* {
        for (int i = 0; i < dock.tree().topLevelItemCount(); ++i)
            if (dock.tree().topLevelItem(i)->text(0) == name) return dock.tree().topLevelItem(i);
        return nullptr;
    };
    int step = 0;
    ASSERT_TRUE(SpinUntil(
        [&] {
            a.rt.table.setStatus(2, "第" + std::to_string(++step) + "步");
            dock.refresh();
            QTreeWidgetItem* mb = item(QStringLiteral("b"));
            return item(QStringLiteral("a")) && mb && mb->childCount() == 2 &&
                   mb->child(0)->data(0, Qt::UserRole).toBool();
        },
        20s))
        << "awaited both machines and b's row 1 marked stalled; the dock says "
        << dock.findChild<QLabel*>(QStringLiteral("机群状态"))->text().toStdString();
    QTreeWidgetItem* mb = item(QStringLiteral("b"));
    EXPECT_EQ(mb->child(0)->text(3), QStringLiteral("停滞"));
    EXPECT_EQ(mb->text(4), QStringLiteral("1 行停滞"));
    EXPECT_FALSE(mb->child(1)->data(0, Qt::UserRole).toBool());  // not running
    // a has no stalled row: it stays closed, its rows unmade, until the operator opens it.
    QTreeWidgetItem* ma = item(QStringLiteral("a"));
    EXPECT_FALSE(ma->isExpanded());
    EXPECT_EQ(ma->childCount(), 0);
    ma->setExpanded(true);
    ASSERT_TRUE(SpinUntil([&] { return item(QStringLiteral("a"))->childCount() == 2; }, 5s))
        << "awaited a's rows once opened";
    ma = item(QStringLiteral("a"));
    EXPECT_TRUE(ma->isExpanded());
    EXPECT_FALSE(ma->child(1)->data(0, Qt::UserRole).toBool());
    mb = item(QStringLiteral("b"));
    EXPECT_EQ(mb->child(0)->text(1), QStringLiteral("b1"));
    EXPECT_NE(mb->text(2).indexOf(QStringLiteral("运行 1")), -1) << mb->text(2).toStdString();
    // A command from the dock to a chosen machine, and its answer.
    auto* target = dock.findChild<QComboBox*>(QStringLiteral("机群目标"));
    target->setCurrentIndex(target->findData(QStringLiteral("a")));
    dock.findChild<QComboBox*>(QStringLiteral("机群命令"))->setCurrentText(QStringLiteral("关所有游戏"));
    dock.findChild<QLineEdit*>(QStringLiteral("机群行号"))->setText(QStringLiteral("1"));
    dock.findChild<QPushButton*>(QStringLiteral("机群发送"))->click();
    auto* answers = dock.findChild<QLabel*>(QStringLiteral("机群回应"));
    ASSERT_TRUE(SpinUntil(
        [&] {
            dock.refresh();
            return answers->text().contains(QStringLiteral("关所有游戏 → a：已完成"));
        },
        10s))
        << "awaited a's answer in the dock; it shows " << answers->text().toStdString();
    EXPECT_EQ(a.rt.table.isChecked(1), 1);
    EXPECT_EQ(a.rt.table.isChecked(2), 0);

    auto* state = dock.findChild<QLabel*>(QStringLiteral("机群状态"));
    EXPECT_NE(state->text().indexOf(QStringLiteral("本机：已连接")), -1) << state->text().toStdString();
    EXPECT_NE(state->text().indexOf(QStringLiteral("2 台机器")), -1) << state->text().toStdString();
    EXPECT_EQ(dock.findChild<QComboBox*>(QStringLiteral("机群目标"))->count(), 3);

    broker.kill();
    ASSERT_TRUE(SpinUntil(
        [&] {
            dock.refresh();
            return state->text().contains(QStringLiteral("本机：未连接")) &&
                   state->text().contains(QStringLiteral("机群：未连接"));
        },
        10s))
        << "awaited the dock to show the broker lost; it says " << state->text().toStdString();
    // The console goes on: a stop from its own button still stops its rows.
    a.window->control(kSelectAllBox)->click();
    a.window->control(kStopAllButton)->click();
    ASSERT_TRUE(SpinUntil([&] { return a.rt.table.status(1) == "停止"; }, 10s));
}

// How far the machine's command group has read its stream (its last delivered id).
std::string LastDelivered(int port, const std::string& machine) {
    redisContext* c = redisConnect("127.0.0.1", port);
    std::string id;
    auto* reply = static_cast<redisReply*>(redisCommand(c, "XINFO GROUPS %s", CommandsKey(machine).c_str()));
    if (reply && reply->type == REDIS_REPLY_ARRAY && reply->elements == 1) {
        const redisReply* group = reply->element[0];
        for (std::size_t i = 0; i + 1 < group->elements; i += 2)
            if (std::string(group->element[i]->str) == "last-delivered-id") id = group->element[i + 1]->str;
    }
    if (reply) freeReplyObject(reply);
    redisFree(c);
    return id;
}

TEST_F(ConsoleFleet, ALinkEndingWhileItsCommandWaitsForTheWindowEndsAtOnceAndThePressIsNotMade) {
    FleetConsole a("a", broker.url());
    ASSERT_TRUE(SpinUntil([&] { return inFleet("a"); }, 10s));
    std::string problem;
    const auto id = reader.send("a", {"", "ops", FleetAction::Stop, "", {}}, problem);
    ASSERT_TRUE(id) << problem;
    // The GUI thread does not serve events here: the command waits for the window.
    ASSERT_TRUE(test::Eventually([&] { return LastDelivered(broker.port(), "a") == *id; }))
        << "awaited the command read by a's link";
    const auto start = std::chrono::steady_clock::now();
    a.link.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    QCoreApplication::sendPostedEvents();  // the window's queued press runs now, if it was left to
    EXPECT_NE(a.rt.table.status(1), "停止");
    const auto ack = reader.ack("a", *id, problem);
    ASSERT_TRUE(ack) << problem;
    EXPECT_FALSE(ack->outcome.done);
    EXPECT_EQ(ack->outcome.reason, "this machine is leaving the fleet");
}

TEST_F(ConsoleFleet, TheSettingsMaskThePasswordKeepItOutOfTheLogAndConnectAtOnce) {
    FleetConsole a("a", "");  // not in a fleet: nothing connects
    EXPECT_EQ(a.link->status().state, FleetState::Refused);
    std::vector<FleetSettings> applied;
    a.window->setFleetSettingsHandler([&](const FleetSettings& s) { applied.push_back(s); });
    std::vector<std::string> logged;
    const LogSink previousSink =
        SetLogSink([&](LogLevel, std::string_view text) { logged.emplace_back(text); });
    QDialog* dialog = a.window->openFleetSettings();
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("机群密码"));
    ASSERT_TRUE(password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    dialog->findChild<QLineEdit*>(QStringLiteral("机群地址"))->setText(QString::fromStdString(broker.url()));
    dialog->findChild<QLineEdit*>(QStringLiteral("机群用户"))->setText(QStringLiteral("orlo-a"));
    dialog->findChild<QLineEdit*>(QStringLiteral("机群机器"))->setText(QStringLiteral("a"));
    password->setText(QStringLiteral("Fleet-pw-93"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    SetLogSink(previousSink);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].url, broker.url());
    EXPECT_EQ(applied[0].password, "Fleet-pw-93");
    const FleetSettings saved = LoadFleetSettings(a.rt.startupDirectory);
    EXPECT_EQ(saved.password, "Fleet-pw-93");
    EXPECT_EQ(saved.user, "orlo-a");
    EXPECT_FALSE(logged.empty());
    for (const std::string& line : logged) EXPECT_EQ(line.find("Fleet-pw-93"), std::string::npos) << line;
    const auto perms =
        std::filesystem::status(PathFromUtf8(a.rt.startupDirectory) / PathFromUtf8(kFleetPasswordFile))
            .permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    // A rediss:// URL is refused where it is typed, with the reason.
    dialog = a.window->openFleetSettings();
    dialog->findChild<QLineEdit*>(QStringLiteral("机群地址"))
        ->setText(QStringLiteral("rediss://broker:6380"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_EQ(LoadFleetSettings(a.rt.startupDirectory).url, broker.url());
}

}  // namespace
}  // namespace orlo
