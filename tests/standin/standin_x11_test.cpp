// zhengtu.dat on a private X server: its windows are found by the platform layer, captured
// through the engine's window system, show the pictures where the login flow looks, and react
// to real (XTest) and synthetic (XSendEvent) input the way the login worker sends it.

#include "orlo/platform/process.h"
#include "orlo/platform/windows.h"
#include "orlo/platform/x11_window_system.h"
#include "orlo/standin/placeholders.h"
#include "orlo/standin/scenes.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture.h"
#include "orlo/vision/picture_cache.h"
#include "orlo/vision/picture_search.h"
#include "orlo/vision/text_search.h"
#include "orlo_test/eventually.h"
#include "orlo_test/temp_dir.h"
#include "orlo_test/x_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

namespace orlo::standin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kStandin = ORLO_STANDIN_EXE;

using orlo::test::Eventually;
using orlo::test::ReadLines;

// The data folder (placeholder pictures and zk.txt) is written once for the whole suite.
class StandinX11Test : public orlo::test::XServerTest {
protected:
    static void SetUpTestSuite() {
        XServerTest::SetUpTestSuite();
        data_ = fs::temp_directory_path() / ("orlo-standin-x11-" + std::to_string(::getpid()));
        fs::remove_all(data_);
        DataFolderReport report;
        std::string error;
        if (!WriteDataFolder(data_, StandinPictureNames(), StandinWords(), {}, report, error))
            dataError_ = error;
    }
    static void TearDownTestSuite() {
        XServerTest::TearDownTestSuite();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }

    void SetUp() override {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(fs::exists(data_ / "zk.txt")) << dataError_;
        ws_ = X11WindowSystem::Open(X11WindowSystemOptions{display(), true, 2});
        ASSERT_TRUE(ws_);
        log_ =
            data_ / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
    }

    void TearDown() override {
        // The next test starts on an empty desktop (the cascade counts the windows shown).
        for (ProcessId pid : pids_) {
            KillProcess(pid);
            if (ws_) {
                EXPECT_TRUE(Eventually([&] { return FindWindowOfProcess(conn(), pid) == 0; }));
            }
        }
        ws_.reset();
    }

    // Starts the stand-in on the private display with these environment variables (and the
    // test's data and log).
    void Launch(const std::map<std::string, std::string>& env = {}) {
        std::map<std::string, std::string> all = env;
        all["ORLO_STANDIN_DATA"] = data_.string();
        all["ORLO_STANDIN_LOG"] = log_.string();
        for (const auto& [k, v] : all) setenv(k.c_str(), v.c_str(), 1);
        auto pid = LaunchProcess(kStandin);
        for (const auto& [k, v] : all) unsetenv(k.c_str());
        ASSERT_TRUE(pid);
        pid_ = *pid;
        pids_.push_back(pid_);
    }

    X11Connection& conn() { return ws_->connection(); }

    const Picture& picture(const std::string& name) {
        auto it = pictures_.find(name);
        if (it == pictures_.end()) {
            Image img;
            std::string error;
            EXPECT_TRUE(LoadImageFile(PicturePath(data_.string(), name), img, error)) << error;
            it = pictures_.emplace(name, std::make_unique<Picture>(std::move(img))).first;
        }
        return *it->second;
    }

    std::optional<SearchHit> find(const Image& frame, const std::string& name, SearchRect r,
                                  std::string_view delta = "000000") {
        const Picture* list[] = {&picture(name)};
        return PictureSearch().find(frame, r, list, *ParseDeltaColor(delta), 0.9, 0);
    }

    std::optional<SearchHit> findTitle(const Image& frame) {
        std::ifstream in(data_ / "zk.txt");
        const Dictionary dict = ParseDictionary(std::string(std::istreambuf_iterator<char>(in), {}));
        return TextSearch().find(frame, {547, 260, 733, 360}, "角色选择", *ParseTextColours("ffc800-303030"),
                                 0.9, dict);
    }

    // Captures until the frame satisfies `condition` (the client draws asynchronously).
    bool waitFor(Surface& surface, const std::function<bool(const Image&)>& condition) {
        Image frame;
        return Eventually([&] { return surface.capture(frame) && condition(frame); });
    }

    static void ClickAt(Surface& s, int x, int y) {
        ASSERT_TRUE(s.moveTo(x, y));
        ASSERT_TRUE(s.click(MouseButton::Left));
    }

    static inline std::string dataError_;
    static inline fs::path data_;

    std::unique_ptr<X11WindowSystem> ws_;
    fs::path log_;
    ProcessId pid_ = 0;  // the last one launched
    std::vector<ProcessId> pids_;
    std::map<std::string, std::unique_ptr<Picture>> pictures_;
};

TEST_F(StandinX11Test, LaunchesAndLogsInThroughItsScreens) {
    Launch();
    const WindowHandle launcher = WaitForWindowOfProcess(conn(), pid_, 10000ms);
    ASSERT_NE(launcher, 0u);
    EXPECT_EQ(WindowPid(conn(), launcher), pid_);
    EXPECT_EQ(WindowClass(conn(), launcher), "ZhengTu");
    EXPECT_EQ(WindowTitle(conn(), launcher), "征途登录器");

    // The launch stage: real pointer clicks at screen positions.
    auto desktop = ws_->openDesktop();
    ASSERT_TRUE(waitFor(*desktop, [&](const Image& f) {
        return find(f, "陆.bmp", {1292, 670, 1481, 757}, "050505").has_value();
    }));
    ClickAt(*desktop, 1482, 716);
    ASSERT_TRUE(waitFor(*desktop, [&](const Image& f) {
        return find(f, "密码陆.bmp", {1126, 432, 1190, 461}, "050505").has_value();
    }));
    ClickAt(*desktop, 1356, 119);
    WindowHandle game = 0;
    ASSERT_TRUE(Eventually([&] {
        game = FindWindowOfProcess(conn(), pid_);
        return game != 0 && game != launcher;
    }));
    EXPECT_EQ(WindowTitle(conn(), game), "征途");
    // The launcher closes as the game opens; the server may show the one before the other ends.
    EXPECT_TRUE(Eventually([&] { return !WindowExists(conn(), launcher); })) << "the launcher window closing";

    // The login worker's input: synthetic events to the bound game window.
    auto bound = ws_->bind(game);
    ASSERT_TRUE(bound);
    Image frame;
    ASSERT_TRUE(bound->capture(frame));
    EXPECT_EQ(frame.width, kGameWidth);
    EXPECT_EQ(frame.height, kGameHeight);
    const SearchRect softKeyboard{74, 204, 941, 690}, bar{410, 697, 862, 796};

    ClickAt(*bound, 861, 278);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(bound->keyPress(8));
        ASSERT_TRUE(bound->keyPress(46));
    }
    ASSERT_TRUE(bound->typeText("玩家user"));
    ASSERT_TRUE(bound->capture(frame));
    EXPECT_FALSE(find(frame, "小键盘回车.bmp", softKeyboard));
    ClickAt(*bound, 882, 304);
    ASSERT_TRUE(
        waitFor(*bound, [&](const Image& f) { return find(f, "小键盘回车.bmp", softKeyboard).has_value(); }));
    ASSERT_TRUE(bound->typeText("p@ss 密码x"));
    ASSERT_TRUE(bound->keyPress(8));
    ClickAt(*bound, 772, 375);
    ASSERT_TRUE(bound->keyPress(13));
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        const auto hit = find(f, "登录确定.bmp", {394, 301, 624, 462});
        return hit && hit->x == 502 && hit->y == 392;
    }));
    ClickAt(*bound, 514, 399);
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return find(f, "进入游戏.bmp", bar).has_value() && findTitle(f).has_value();
    }));
    ASSERT_TRUE(bound->moveTo(262, 363));
    ASSERT_TRUE(bound->doubleClick());
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return find(f, "包裹栏.bmp", bar).has_value() && !findTitle(f) && !find(f, "进入游戏.bmp", bar);
    }));

    // A game window opened with a key closes with a click 2 px right of its close button's corner.
    ASSERT_TRUE(bound->keyPress(123));  // F12
    std::optional<SearchHit> close;
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return (close = find(f, "叉号.bmp", {3, -10, 1272, 795})).has_value();
    }));
    ClickAt(*bound, close->x + 2, close->y);
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) { return !find(f, "叉号.bmp", {3, -10, 1272, 795}); }));

    const std::string pid = "pid=" + std::to_string(pid_);
    const auto lines = ReadLines(log_);
    std::vector<std::string> logins;
    for (const auto& l : lines)
        if (l.rfind("login\t", 0) == 0) logins.push_back(l);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0], "login\t" + pid + "\taccount=玩家user\tpassword=p@ss 密码");
    // The log holds the password it was given: it is the user's alone.
    EXPECT_EQ(fs::status(log_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "scene\t" + pid + "\tname=game"), lines.end());
}

TEST_F(StandinX11Test, StartsInTheGameWithAPopupWhenAsked) {
    Launch({{"ORLO_STANDIN_START", "game"},
            {"ORLO_STANDIN_POPUPS", "叉号"},
            {"ORLO_STANDIN_GAME_POS", "100,50"}});
    const WindowHandle game = WaitForWindowOfProcess(conn(), pid_, 10000ms);
    ASSERT_NE(game, 0u);
    EXPECT_EQ(WindowTitle(conn(), game), "征途");
    // The window sits where asked: its top-left pixel on the desktop is the window's own.
    auto bound = ws_->bind(game);
    auto desktop = ws_->openDesktop();
    std::optional<SearchHit> close;
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return (close = find(f, "叉号.bmp", {3, -10, 1272, 795})).has_value() &&
               find(f, "包裹栏.bmp", {410, 697, 862, 796});
    }));
    EXPECT_EQ(close->x, 810);
    EXPECT_EQ(close->y, 186);
    ASSERT_TRUE(waitFor(*desktop, [&](const Image& f) {
        const auto hit = find(f, "叉号.bmp", {0, 0, 1919, 1079});
        return hit && hit->x == 910 && hit->y == 236;
    }));

    ClickAt(*bound, close->x + 2, close->y);
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return !find(f, "叉号.bmp", {3, -10, 1272, 795}) && find(f, "包裹栏.bmp", {410, 697, 862, 796});
    }));
}

// With ORLO_STANDIN_PULSE the game scene opens the popup "叉号" again and again and logs when
// it was drawn and how long it stayed until a click closed it.
TEST_F(StandinX11Test, APulseOpensThePopupAgainAndLogsHowLongItStayed) {
    Launch({{"ORLO_STANDIN_START", "game"}, {"ORLO_STANDIN_PULSE", "200"}});
    const WindowHandle game = WaitForWindowOfProcess(conn(), pid_, 10000ms);
    ASSERT_NE(game, 0u);
    auto bound = ws_->bind(game);
    auto pulseValues = [&](const std::string& field) {
        std::vector<long long> values;
        for (const auto& line : ReadLines(log_)) {
            const auto at = line.find("\t" + field + "=");
            if (line.rfind("pulse\t", 0) == 0 && at != std::string::npos)
                values.push_back(std::stoll(line.substr(at + field.size() + 2)));
        }
        return values;
    };
    for (std::size_t round = 1; round <= 2; ++round) {
        std::optional<SearchHit> close;
        ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
            return (close = find(f, "叉号.bmp", {3, -10, 1272, 795})).has_value();
        })) << round;
        ClickAt(*bound, close->x + 2, close->y);
        ASSERT_TRUE(Eventually([&] { return pulseValues("latency_us").size() == round; })) << round;
    }
    const auto shown = pulseValues("shown_us"), closed = pulseValues("closed_us"),
               latency = pulseValues("latency_us");
    ASSERT_GE(shown.size(), 2u);
    ASSERT_EQ(closed.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_GE(latency[i], 0) << i;
        EXPECT_EQ(closed[i] - latency[i], shown[i]) << "from the popup drawn to the click, " << i;
    }
}

TEST_F(StandinX11Test, GameWindowsOfSeveralClientsCascade) {
    Launch({{"ORLO_STANDIN_START", "game"}});
    const ProcessId first = pid_;
    ASSERT_NE(WaitForWindowOfProcess(conn(), first, 10000ms), 0u);
    Launch({{"ORLO_STANDIN_START", "game"}});
    ASSERT_NE(WaitForWindowOfProcess(conn(), pid_, 10000ms), 0u);
    auto desktop = ws_->openDesktop();
    ASSERT_TRUE(waitFor(*desktop, [&](const Image& f) {
        const auto hit = find(f, "包裹栏.bmp", {0, 0, 1919, 1079});
        return hit && hit->x == 560 + 40 && hit->y == 750 + 30;
    }));
}

// The creation screen through synthetic input: a name with Chinese characters typed into the
// bound window (characters on no key travel on borrowed keycodes), the country list scrolled
// by the wheel, the female icon, the confirm and enter buttons; the log records each.
TEST_F(StandinX11Test, CreationScreenTakesAChineseNameCountryAndGender) {
    Launch({{"ORLO_STANDIN_START", "create"}});
    const WindowHandle game = WaitForWindowOfProcess(conn(), pid_, 10000ms);
    ASSERT_NE(game, 0u);
    auto bound = ws_->bind(game);
    ASSERT_TRUE(bound);
    const std::string folder = R"(新区功能\\起号任务\\国家\\)";
    const SearchRect countries{62, 516, 252, 693}, buttons{324, 636, 685, 760};
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return find(f, R"(新区功能\\一键创号\\荐字.bmp)", {78, 76, 247, 149}).has_value();
    }));

    ClickAt(*bound, 60, 255);
    ASSERT_TRUE(bound->typeText("清风12"));
    std::optional<SearchHit> confirmName;
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return (confirmName = find(f, "确定起号名字.bmp", {3, 2, 1272, 795})).has_value();
    }));
    ClickAt(*bound, confirmName->x, confirmName->y);

    ClickAt(*bound, 219, 648);
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return find(f, folder + "起号楚国白.bmp", countries, "505050").has_value();
    }));
    // Each wheel step scrolls one row and redraws. 周国 (the seventh entry) shows on the last
    // row after three steps and on the third row after the fourth: only the frame of the
    // fourth step gives the point to click.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(bound->wheelDown());
    constexpr int kFirstRowY = 520, kRowHeight = 22, kScrolled = 4, kZhouIndex = 6;
    std::optional<SearchHit> zhou;
    std::optional<int> lastY;
    ASSERT_TRUE(waitFor(*bound,
                        [&](const Image& f) {
                            zhou = find(f, folder + "起号周国白.bmp", countries, "505050");
                            if (zhou) lastY = zhou->y;
                            return zhou && (zhou->y - kFirstRowY) / kRowHeight == kZhouIndex - kScrolled;
                        }))
        << "周国 on the third row of the list scrolled four times; last seen at y="
        << (lastY ? std::to_string(*lastY) : "nowhere");
    ClickAt(*bound, zhou->x, zhou->y);
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return find(f, folder + "起号周国蓝.bmp", countries, "505050").has_value();
    }));
    ClickAt(*bound, 160, 442);
    ClickAt(*bound, 400, 700);
    std::optional<SearchHit> enter;
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return (enter = find(f, folder + "进入游戏.bmp", buttons, "505050")).has_value();
    }));
    ClickAt(*bound, enter->x, enter->y);
    ASSERT_TRUE(waitFor(*bound, [&](const Image& f) {
        return find(f, "包裹栏.bmp", {410, 697, 862, 796}).has_value();
    }));

    const std::string pid = "pid=" + std::to_string(pid_);
    std::vector<std::string> records;
    for (const auto& l : ReadLines(log_))
        if (l.rfind("scene\t", 0) != 0 && l.rfind("window\t", 0) != 0) records.push_back(l);
    const std::string state = "\tname=清风12\tcountry=周国\tcountrylist=open\tcreated=";
    EXPECT_EQ(records, (std::vector<std::string>{
                           "name\t" + pid + "\tname=清风12\tcountry=\tcountrylist=closed\tcreated=no\tgender=male",
                           "country\t" + pid + state + "no\tgender=male",
                           "gender\t" + pid + state + "no\tgender=female",
                           "create\t" + pid + state + "yes\tgender=female",
                           "enter\t" + pid + state + "yes\tgender=female",
                       }));
}

TEST_F(StandinX11Test, RefusesAnUnknownStartScene) {
    Launch({{"ORLO_STANDIN_START", "nowhere"}});
    EXPECT_TRUE(Eventually([&] { return !ProcessExists(pid_); }));
    EXPECT_EQ(FindWindowOfProcess(conn(), pid_), 0u);
}

}  // namespace
}  // namespace orlo::standin
