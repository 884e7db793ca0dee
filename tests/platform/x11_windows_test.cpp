#include "platform_fixture.h"
#include "orlo_test/x_server.h"

#include "orlo/platform/windows.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace orlo {
namespace {

using test::CopyProgram;
using test::TempDir;
using test::TestClient;

class WindowsTest : public test::XServerTest {
protected:
    void SetUp() override {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        x_ = X11Connection::Open();
        ASSERT_TRUE(x_);
    }

    std::ptrdiff_t stackIndex(WindowHandle w) {
        auto list = ListTopLevelWindows(*x_);
        return std::find(list.begin(), list.end(), w) - list.begin();
    }

    TempDir dir_;
    std::shared_ptr<X11Connection> x_;
};

TEST_F(WindowsTest, WindowOfAProcessIsTheRootOwnerOfItsTopmostShownWindow) {
    // Stacking, bottom to top: main, its transient dialog, an unmapped helper window.
    TestClient client(dir_, {"--transient", "--hidden-helper"});
    EXPECT_LT(stackIndex(client.helper()), stackIndex(client.dialog()));
    EXPECT_LT(stackIndex(client.dialog()), stackIndex(client.main()));

    EXPECT_EQ(WindowPid(*x_, client.dialog()), client.pid());
    EXPECT_EQ(RootOwner(*x_, client.dialog()), client.main());
    EXPECT_EQ(RootOwner(*x_, client.main()), client.main());
    EXPECT_EQ(RootOwner(*x_, 0x7fffff0), 0u);
    EXPECT_EQ(FindWindowOfProcess(*x_, client.pid()), client.main());
    EXPECT_EQ(WaitForWindowOfProcess(*x_, client.pid(), std::chrono::seconds(5)), client.main());
}

// One walk for many processes answers as one look per process does, in the order asked.
TEST_F(WindowsTest, WindowsOfSeveralProcessesAreThoseOfOneLookEach) {
    TestClient plain(dir_);
    TestClient withDialog(dir_, {"--transient", "--hidden-helper"});
    TestClient noPid(dir_, {"--no-pid"});
    const std::vector<ProcessId> pids{withDialog.pid(), noPid.pid(), plain.pid(), withDialog.pid(), 0};
    std::vector<WindowHandle> oneEach;
    for (const ProcessId pid : pids) oneEach.push_back(FindWindowOfProcess(*x_, pid));
    EXPECT_EQ(oneEach, (std::vector<WindowHandle>{withDialog.main(), 0, plain.main(), withDialog.main(), 0}));
    EXPECT_EQ(FindWindowsOfProcesses(*x_, pids), oneEach);
    EXPECT_TRUE(FindWindowsOfProcesses(*x_, {}).empty());
}

TEST_F(WindowsTest, ProcessesWithoutShownWindowsHaveNone) {
    TestClient noPid(dir_, {"--no-pid"});
    EXPECT_EQ(WindowPid(*x_, noPid.main()), 0);
    EXPECT_EQ(FindWindowOfProcess(*x_, noPid.pid()), 0u);

    auto sleeper = LaunchProcess(test::kSleeper);
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(FindWindowOfProcess(*x_, *sleeper), 0u);
    EXPECT_EQ(WaitForWindowOfProcess(*x_, *sleeper, std::chrono::milliseconds(100)), 0u);
    KillProcess(*sleeper);
    // An ended process ends the wait at once, whatever the timeout.
    EXPECT_EQ(WaitForWindowOfProcess(*x_, *sleeper, std::chrono::hours(1)), 0u);
    EXPECT_EQ(FindWindowOfProcess(*x_, 0), 0u);
}

TEST_F(WindowsTest, StackingOrderFollowsTheServer) {
    TestClient first(dir_, {"--geometry", "0,0,100,100"});
    TestClient second(dir_, {"--geometry", "50,50,100,100"});
    EXPECT_LT(stackIndex(second.main()), stackIndex(first.main()));

    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    XRaiseWindow(d, first.main());
    XSync(d, False);
    XCloseDisplay(d);
    EXPECT_LT(stackIndex(first.main()), stackIndex(second.main()));
    EXPECT_EQ(stackIndex(0x7fffff0), static_cast<std::ptrdiff_t>(ListTopLevelWindows(*x_).size()));
}

TEST_F(WindowsTest, TitlesAreReadInUtf8FromEitherTitleProperty) {
    struct Case {
        std::vector<std::string> args;
        std::string title;
    };
    const Case cases[] = {
        {{"--title", "征途 登录"}, "征途 登录"},
        {{"--wm-name", "Café"}, "Café"},              // WM_NAME as Latin-1 STRING
        {{"--wm-name", "征途客户端"}, "征途客户端"},  // WM_NAME as COMPOUND_TEXT
        {{}, ""},
    };
    for (const auto& c : cases) {
        TestClient client(dir_, c.args);
        EXPECT_EQ(WindowTitle(*x_, client.main()), c.title) << c.title;
    }
}

TEST_F(WindowsTest, SetTitleWritesBothTitleProperties) {
    TestClient client(dir_, {"--title", "old"});
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    for (std::string title : {"1", "12", "Café 2", "第3号 征途"}) {
        ASSERT_TRUE(SetWindowTitle(*x_, client.main(), title));
        EXPECT_EQ(WindowTitle(*x_, client.main()), title);
        // Without _NET_WM_NAME the title comes from WM_NAME, in whatever encoding it was written.
        XDeleteProperty(d, client.main(), XInternAtom(d, "_NET_WM_NAME", False));
        XSync(d, False);
        EXPECT_EQ(WindowTitle(*x_, client.main()), title);
    }
    XCloseDisplay(d);
    EXPECT_FALSE(SetWindowTitle(*x_, 0x7fffff0, "1"));
}

TEST_F(WindowsTest, FindWindowMatchesClassAndTitle) {
    TestClient a(dir_, {"--class", "OrloA", "--title", "甲"});
    TestClient b(dir_, {"--class", "OrloB", "--title", "乙"});
    EXPECT_EQ(WindowClass(*x_, a.main()), "OrloA");
    struct Case {
        std::string className, title;
        WindowHandle expected;
    };
    const Case cases[] =
        {
            {"OrloA", "", a.main()},
            {"", "乙", b.main()},
            {"OrloB", "乙", b.main()},
            {"OrloA", "乙", 0},
            {"Nobody", "", 0},
            {"", "丙", 0},
            {"orlo-test-client", "", b.main()},  // the instance name matches too; topmost first
        };
    for (const auto& c : cases)
        EXPECT_EQ(FindWindow(*x_, c.className, c.title), c.expected) << c.className << " / " << c.title;
    EXPECT_TRUE(WindowExists(*x_, a.main()));
    EXPECT_FALSE(WindowExists(*x_, 0x7fffff0));
}

// The window of a client started after restart() is found among the windows created since,
// without reading any window of the clients started before: the look-up costs the same with
// many clients running as with none.
TEST_F(WindowsTest, ANewClientsWindowIsFoundWithoutReadingEarlierClientsWindows) {
    auto watch = NewWindowWatch::Open(display());
    ASSERT_TRUE(watch);
    std::vector<std::unique_ptr<TestClient>> earlier;
    for (int i = 0; i < 6; ++i) earlier.push_back(std::make_unique<TestClient>(dir_));
    watch->restart();
    EXPECT_EQ(watch->findWindowOf(earlier.front()->pid()), 0u) << "created before the restart";
    EXPECT_EQ(watch->windowsRead(), 0u);

    TestClient client(dir_, {"--transient", "--hidden-helper"});
    EXPECT_EQ(watch->findWindowOf(client.pid()), client.main()) << "the root owner of its first shown window";
    EXPECT_EQ(watch->findWindowOf(client.pid()), client.main());
    // Its main window, created first, read once; none of the earlier clients' windows.
    EXPECT_EQ(watch->windowsRead(), 1u);

    // The next launch starts afresh: the last client is an earlier one now.
    watch->restart();
    EXPECT_EQ(watch->findWindowOf(client.pid()), 0u);
    TestClient next(dir_);
    EXPECT_EQ(watch->findWindowOf(next.pid()), next.main());
    EXPECT_EQ(watch->windowsRead(), 2u);
}

}  // namespace
}  // namespace orlo
