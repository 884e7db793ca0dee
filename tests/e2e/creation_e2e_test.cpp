// Character creation and the quest accept thread against stand-in clients on a private X
// server: the login command with 选择框7 checked creates a character on every client, and
// "到30级" starts the accept thread that clicks the quest buttons the client shows.
//
// The tests count and end only the clients they launched themselves.

#include "orlo/app/app_services.h"
#include "orlo/core/commands.h"
#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo/login/login.h"
#include "orlo/platform/process.h"
#include "orlo/tasks/creation.h"
#include "orlo_test/eventually.h"
#include "orlo_test/temp_dir.h"
#include "orlo_test/x_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The platform's client services, narrowed to the clients this test launched: other stand-ins
// on the machine (other tests, other displays) are neither counted nor ended.
class OwnClients final : public ClientSystem {
public:
    explicit OwnClients(ClientSystem& inner) : inner_(inner) {}
    ~OwnClients() override {
        for (std::uint32_t pid : owned()) inner_.KillProcess(pid);
    }

    std::vector<std::uint32_t> FindProcessesByName(std::string_view imageName) override {
        const std::set<std::uint32_t> mine = ownedSet();
        std::vector<std::uint32_t> out;
        for (std::uint32_t pid : inner_.FindProcessesByName(imageName))
            if (mine.count(pid)) out.push_back(pid);
        return out;
    }
    std::optional<std::uint32_t> LaunchClient(const fs::path& path) override {
        auto pid = inner_.LaunchClient(path);
        if (pid) {
            std::lock_guard lock(mutex_);
            owned_.insert(*pid);
        }
        return pid;
    }
    bool ClientReady(std::uint32_t pid) override { return inner_.ClientReady(pid); }
    WindowHandle FindWindowOfProcess(std::uint32_t pid) override { return inner_.FindWindowOfProcess(pid); }
    std::vector<WindowHandle> FindWindowsOfProcesses(const std::vector<std::uint32_t>& pids) override {
        return inner_.FindWindowsOfProcesses(pids);
    }
    bool SetWindowTitle(WindowHandle window, std::string_view title) override {
        return inner_.SetWindowTitle(window, title);
    }
    bool KillProcess(std::uint32_t pid) override { return ownedSet().count(pid) && inner_.KillProcess(pid); }

    std::vector<std::uint32_t> owned() const {
        const auto s = ownedSet();
        return {s.begin(), s.end()};
    }

private:
    std::set<std::uint32_t> ownedSet() const {
        std::lock_guard lock(mutex_);
        return owned_;
    }
    ClientSystem& inner_;
    mutable std::mutex mutex_;
    std::set<std::uint32_t> owned_;
};

// One line of the stand-in's log: its kind and fields.
struct LogLine {
    std::string kind;
    std::map<std::string, std::string> fields;
};

std::vector<LogLine> ReadStandinLog(const fs::path& file) {
    std::vector<LogLine> lines;
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
        LogLine line;
        std::stringstream parts(text);
        std::string part;
        std::getline(parts, line.kind, '\t');
        while (std::getline(parts, part, '\t')) {
            const auto eq = part.find('=');
            if (eq != std::string::npos) line.fields[part.substr(0, eq)] = part.substr(eq + 1);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

class CreationEndToEnd : public test::XServerTest {
protected:
    void SetUp() override {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dir_ = fs::temp_directory_path() / ("orlo-creation-e2e-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        standinLog_ = dir_ / "standin.log";
        ::setenv("ORLO_STANDIN_LOG", standinLog_.c_str(), 1);
        services_ = AppServices::Open({}, problem_);
        ASSERT_TRUE(services_.windows) << problem_;
        own_ = std::make_unique<OwnClients>(*services_.clients);
        rt_ = std::make_unique<Runtime>(clock_, options_, services_.checked);
        PrepareRuntime(*rt_, services_);
        listener_ = rt_->table.subscribe([this](const TableChange& change) {
            if (change.kind != TableChange::Kind::Cell || change.column != AccountTable::kStatusColumn)
                return;
            std::lock_guard lock(statusMutex_);
            statuses_[change.row].push_back(change.text);
        });
    }

    void TearDown() override {
        if (rt_) {
            rt_->table.unsubscribe(listener_);
            rt_.reset();  // stops and joins every worker first
        }
        own_.reset();  // ends the clients this test launched
        for (const char* name : {"ORLO_STANDIN_LOG", "ORLO_STANDIN_START", "ORLO_STANDIN_NEW_ACCOUNT"})
            ::unsetenv(name);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<std::string> statusesOf(int row) {
        std::lock_guard lock(statusMutex_);
        return statuses_[row];
    }

    static fs::path StandIn() { return fs::path(ProgramDirectory()) / std::string(kClientImageName); }

    fs::path dir_, standinLog_;
    std::string problem_;
    AppServices services_;
    std::unique_ptr<OwnClients> own_;
    SystemClock clock_;
    MapOptions options_;
    std::unique_ptr<Runtime> rt_;
    int listener_ = 0;
    std::mutex statusMutex_;
    std::map<int, std::vector<std::string>> statuses_;
};

TEST_F(CreationEndToEnd, LoginWithOneClickCreationNamesEveryCharacterAfterItsRow) {
    ::setenv("ORLO_STANDIN_NEW_ACCOUNT", "1", 1);
    const fs::path accounts = dir_ / "accounts.txt";
    std::ofstream(accounts, std::ios::binary) << "alpha=pw1\r\nbravo=pw2\r\ncharlie=pw3\r\n";
    options_.setText("编辑框1", accounts.string());
    options_.setText("编辑框2", StandIn().string());
    options_.setChecked("选择框7", true);
    options_.setText("编辑框28", "清风");
    options_.setText("组合框6", "周国");  // far enough down the list to scroll
    LoginServices login;
    login.clients = own_.get();
    login.createCharacter = CreateCharacter;
    auto command = StartLoginCommand(*rt_, login);

    auto entered = [&] {
        int n = 0;
        for (const auto& line : ReadStandinLog(standinLog_)) n += line.kind == "enter";
        return n;
    };
    ASSERT_TRUE(test::Eventually([&] { return entered() == 3; }, 300s))
        << "clients that entered the game: " << entered();
    ASSERT_TRUE(command->waitFinished(10s));
    ASSERT_TRUE(test::Eventually([&] { return rt_->threads().runningCount() == 0; }, 30s));

    // The row of each client: the account it logged in with.
    const std::map<std::string, int> rowOfAccount = {{"alpha", 1}, {"bravo", 2}, {"charlie", 3}};
    std::map<std::string, int> rowOfPid;
    std::map<int, LogLine> created;
    std::map<int, std::string> names;
    for (const auto& line : ReadStandinLog(standinLog_)) {
        const std::string pid = line.fields.count("pid") ? line.fields.at("pid") : "";
        if (line.kind == "login") rowOfPid[pid] = rowOfAccount.at(line.fields.at("account"));
        if (!rowOfPid.count(pid)) continue;
        if (line.kind == "create") created[rowOfPid[pid]] = line;
        if (line.kind == "name") names[rowOfPid[pid]] = line.fields.at("name");
    }
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        ASSERT_TRUE(created.count(row));
        const auto& fields = created[row].fields;
        EXPECT_EQ(names[row], "清风" + std::to_string(row)) << "the name confirmed";
        EXPECT_EQ(fields.at("name"), "清风" + std::to_string(row));
        EXPECT_EQ(fields.at("country"), "周国");
        EXPECT_EQ(fields.at("gender"), row % 2 == 1 ? "male" : "female");
        const auto statuses = statusesOf(row);
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), "没找到周国白"), statuses.end());
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), "找到周国蓝，准备点击完成"), statuses.end());
    }
}

TEST_F(CreationEndToEnd, LevelToThirtyStartsTheAcceptThreadThatClicksTheQuestButtons) {
    ::setenv("ORLO_STANDIN_START", "game", 1);
    auto pid = own_->LaunchClient(StandIn());
    ASSERT_TRUE(pid);
    WindowHandle window = 0;
    ASSERT_TRUE(test::Eventually([&] { return (window = own_->FindWindowOfProcess(*pid)) != 0; }, 10s));
    rt_->table.appendRow();
    rt_->table.setChecked(1, 1);
    rt_->gameWindows.push_back(window);
    AutomationObject& dm = rt_->pool.forRow(1);
    dm.SetPath(rt_->programDirectory);
    dm.SetDict(0, "zk.txt");
    ASSERT_EQ(dm.BindWindowEx(window, bind_modes::kDisplay, bind_modes::kMouse, bind_modes::kKeypad,
                              bind_modes::kPublic, 0),
              1);

    options_.setText("组合框5", "到30级");
    ASSERT_TRUE(rt_->runCommand(CreationCommand)->waitFinished(10s));
    auto clicked = [&](const std::string& kind) {
        int n = 0;
        for (const auto& line : ReadStandinLog(standinLog_)) n += line.kind == kind;
        return n;
    };
    ASSERT_TRUE(test::Eventually([&] { return clicked("quest-accept") >= 2; }, 120s))
        << "complete: " << clicked("quest-complete") << ", accept: " << clicked("quest-accept")
        << "\nrow 1: " << ::testing::PrintToString(statusesOf(1))
        << "\nclient: " << ::testing::PrintToString(test::ReadLines(standinLog_));
    const auto statuses = statusesOf(1);
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], "开始运行1");
    EXPECT_EQ(statuses[1], "窗口1调用接受完成任务线程");
    // In the client's log every accept follows a complete.
    std::string previous;
    for (const auto& line : ReadStandinLog(standinLog_)) {
        if (line.kind == "quest-accept") {
            EXPECT_EQ(previous, "quest-complete");
        }
        if (line.kind.rfind("quest-", 0) == 0) previous = line.kind;
    }
    ASSERT_EQ(rt_->stoppableThreads.size(), 2u);

    // The stop command ends the flow and its accept thread.
    ASSERT_TRUE(StopCommand(*rt_)->waitFinished(30s));
    EXPECT_TRUE(test::Eventually([&] { return rt_->threads().runningCount() == 0; }, 10s));
    EXPECT_EQ(rt_->table.status(1), "停止");
}

}  // namespace
}  // namespace orlo
