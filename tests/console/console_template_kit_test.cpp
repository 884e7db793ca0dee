// The template kit against a stand-in game client on a private X server: the inspector's frame
// of a real capture, a rectangle dragged on it in the kit's window and saved under a name the
// task code uses, and the engine's picture search finding that picture on the next frame
// (the placeholder it had loaded is not served again). Qt draws offscreen; the engine, the
// window system and the client use the private display.

#include "console/offscreen_app.h"
#include "orlo/app/app_services.h"
#include "orlo/app/picture_names.h"
#include "orlo/automation/find_result.h"
#include "orlo/console/inspector_dock.h"
#include "orlo/console/main_window.h"
#include "orlo/console/template_kit_dialog.h"
#include "orlo/core/clock.h"
#include "orlo/core/options.h"
#include "orlo/platform/process.h"
#include "orlo/platform/windows.h"
#include "orlo/platform/x11_connection.h"
#include "orlo/standin/placeholders.h"
#include "orlo_test/temp_dir.h"
#include "orlo_test/x_server.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::OffscreenApp;
using test::SpinUntil;

// A search from a worker's thread, as a task makes it; the result "index|x|y".
std::string Search(AutomationObject& dm, const char* picture) {
    std::string result;
    std::thread([&] { result = dm.FindPicE(0, 0, 4000, 4000, picture, "000000", 0.9, 0); }).join();
    return result;
}

class ConsoleTemplateKit : public test::XServerTest {};

TEST_F(ConsoleTemplateKit, SavedRectangleIsFoundOnTheNextFrame) {
    OffscreenApp();
    test::TempDir data;  // the program's data folder: a placeholder for every picture the tasks use
    const std::vector<std::string> names(TaskPictureNames().begin(), TaskPictureNames().end());
    standin::DataFolderReport report;
    std::string error;
    ASSERT_TRUE(standin::WriteDataFolder(data.path(), names, {}, {}, report, error)) << error;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(data.str()));

    std::string problem;
    AppServices services = AppServices::Open({}, problem);
    ASSERT_TRUE(services.windows) << problem;
    const auto pid = LaunchProcess(fs::path(ProgramDirectory()) / "zhengtu.dat", {}, {}, {{"DISPLAY", display()}});
    ASSERT_TRUE(pid);
    struct EndClient {
        ProcessId pid;
        ~EndClient() { KillProcess(pid, "zhengtu.dat"); }  // ours only
    } endClient{*pid};
    // The launcher's window: the login never binds it, but the template kit works on any
    // window a row is bound to.
    const auto x = X11Connection::Open(display());
    ASSERT_TRUE(x);
    WindowHandle window = 0;
    ASSERT_TRUE(SpinUntil([&] { return (window = FindWindowOfProcess(*x, *pid)) != 0; }, 20s));

    SystemClock clock;
    ControlOptions options;
    Runtime rt(clock, options, services.checked);
    rt.programDirectory = data.str();
    {
        MainWindow main(rt, options, QString::fromStdString((data.path() / "logs").string()));
        main.setTemplateNames(names);
        rt.table.appendRow();
        rt.gameWindows.push_back(window);
        AutomationObject& dm = rt.pool.forRow(1);
        dm.SetPath(rt.programDirectory);
        ASSERT_EQ(dm.BindWindowEx(window, bind_modes::kDisplay, bind_modes::kMouse, bind_modes::kKeypad,
                                  bind_modes::kPublic, 0),
                  1);
        main.show();
        ASSERT_TRUE(SpinUntil([&] { return main.tableModel().rowCount() == 1; }, 5s));  // the view follows the table
        main.selectRow(1);
        ASSERT_EQ(main.inspector().row(), 1);

        // The launcher shows its start button with "陆.bmp"; "确定.bmp" is nowhere on it yet,
        // and the engine has its placeholder loaded.
        std::optional<Found> start;
        ASSERT_TRUE(SpinUntil([&] { return (start = ParseFindResult(Search(dm, "陆.bmp"))).has_value(); }, 20s));
        ASSERT_EQ(Search(dm, "确定.bmp"), "-1|-1|-1");

        // "工具" > "模板工具…" shows the inspector and takes its frame.
        main.findChild<QAction*>(QStringLiteral("模板工具"))->trigger();
        TemplateKitDialog* kit = main.templateKit();
        ASSERT_TRUE(kit);
        ASSERT_TRUE(main.inspector().isVisible());
        ASSERT_TRUE(SpinUntil(
            [&] {
                Search(dm, "确定.bmp");  // the row's next search hands its frame to the inspector
                main.inspector().refresh();
                return kit->takeFrame();
            },
            10s));
        ASSERT_FALSE(kit->frame().empty());
        const TemplateEntry* entry = kit->entryOf(QStringLiteral("确定.bmp"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->state, TemplateState::Placeholder);

        // The operator drags a box around the start button's picture and saves it as 确定.bmp.
        ASSERT_TRUE(kit->selectPicture(QStringLiteral("确定.bmp")));
        const QRect box(start->x - 6, start->y - 4, standin::kPlaceholderWidth + 20, standin::kPlaceholderHeight + 9);
        TemplateFrameView& view = kit->frameView();
        QTest::mousePress(&view, Qt::LeftButton, {}, box.topLeft());
        QTest::mouseMove(&view, box.center());
        QTest::mouseRelease(&view, Qt::LeftButton, {}, box.bottomRight());
        ASSERT_EQ(kit->selection(), box);
        kit->findChild<QPushButton*>(QStringLiteral("模板保存"))->click();
        EXPECT_TRUE(kit->message().contains(QStringLiteral("已保存"))) << kit->message().toStdString();
        EXPECT_EQ(kit->entryOf(QStringLiteral("确定.bmp"))->state, TemplateState::Real);

        // The engine's next search captures a new frame and finds the saved picture there.
        EXPECT_EQ(Search(dm, "确定.bmp"), FormatFindResult(0, box.x(), box.y()));

        // "试找" shows the same place.
        kit->setSimilarity(0.95);
        kit->findChild<QPushButton*>(QStringLiteral("模板试找"))->click();
        ASSERT_EQ(kit->lastTry().matches.size(), 1u) << kit->message().toStdString();
        EXPECT_EQ(kit->lastTry().matches[0].x, box.x());
        EXPECT_EQ(kit->lastTry().matches[0].y, box.y());
        EXPECT_TRUE(kit->message().contains(QStringLiteral("找到 1 处"))) << kit->message().toStdString();

        // Replacing a real picture takes a second press; the first leaves the file alone.
        const std::string saved = test::ReadBytes(data / "确定.bmp");
        QPushButton* save = kit->findChild<QPushButton*>(QStringLiteral("模板保存"));
        kit->setSelection(box.adjusted(0, 0, -2, -2));
        save->click();
        EXPECT_TRUE(kit->message().contains(QStringLiteral("已经是真图"))) << kit->message().toStdString();
        EXPECT_EQ(test::ReadBytes(data / "确定.bmp"), saved);
        save->click();
        EXPECT_TRUE(kit->message().contains(QStringLiteral("已保存"))) << kit->message().toStdString();
        EXPECT_NE(test::ReadBytes(data / "确定.bmp"), saved);
    }
    QDir::setCurrent(previous);
}

}  // namespace
}  // namespace orlo
