// orlo: the operator console. Builds the runtime (clock, 200 automation instances and the
// shared per-row state), shows the main window and runs until the operator closes it.

#include "orlo/app/app_services.h"
#include "orlo/app/command_bindings.h"
#include "orlo/app/picture_names.h"
#include "orlo/base/system.h"
#include "orlo/console/control_options.h"
#include "orlo/console/fleet_dock.h"
#include "orlo/console/inspector_dock.h"
#include "orlo/console/main_window.h"
#include "orlo/console/template_kit_dialog.h"
#include "orlo/console/translations.h"
#include "orlo/core/automation_pool.h"
#include "orlo/core/clock.h"
#include "orlo/core/lost_display.h"
#include "orlo/core/runtime.h"
#include "orlo/core/settings.h"
#include "orlo/fleet/fleet_link.h"
#include "orlo/platform/display_watch.h"
#include "orlo/platform/windows.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// A first run (no settings yet) offers the bundled stand-in client and sample accounts, so
// "一键登录" works at once on a machine without the game.
void OfferBundledDefaults(orlo::MainWindow& window, const std::string& programDir) {
    const struct {
        orlo::LineEditId box;
        const char* file;
    } defaults[] = {{orlo::kAccountFileBox, "sample-accounts.txt"}, {orlo::kGamePathBox, "zhengtu.dat"}};
    for (const auto& d : defaults) {
        auto* edit = window.control(d.box);
        const auto bundled = std::filesystem::path(programDir) / d.file;
        if (edit && edit->text().isEmpty() && std::filesystem::exists(bundled))
            edit->setText(QString::fromStdString(bundled.string()));
    }
}

// For the documentation's picture of the template kit: a picture that is on the selected row's
// frame (those its latest searches found first, then the list in order) chosen in the kit,
// tried on the frame and boxed as if dragged. Nothing is saved.
void ShowAPictureOnTheFrame(orlo::MainWindow& window, orlo::TemplateKitDialog& kit) {
    QStringList candidates;
    const auto& searches = window.inspector().searches();
    for (auto it = searches.rbegin(); it != searches.rend(); ++it) {
        if (it->text || !it->found()) continue;
        const QStringList names = QString::fromUtf8(it->what).split(QLatin1Char('|'));
        if (it->index < names.size()) candidates << names[it->index];
    }
    for (const orlo::TemplateEntry& e : kit.entries()) candidates << QString::fromStdString(e.name);
    for (const QString& name : candidates) {
        if (!kit.selectPicture(name) || !kit.tryPicture()) continue;
        const auto& m = kit.lastTry().matches.front();
        kit.setSelection(QRect(m.x - 6, m.y - 4, kit.lastTry().width + 12, kit.lastTry().height + 8));
        return;
    }
}

// The console's command line.
struct CommandLine {
    QCommandLineParser parser;
    const QCommandLineOption importOption{
        QStringLiteral("import"), QStringLiteral("Import the account file named in the settings at start.")};
    const QCommandLineOption screenshotOption{
        QStringLiteral("screenshot"), QStringLiteral("Save a picture of the window to FILE and quit."),
        QStringLiteral("FILE")};
    const QCommandLineOption loginOption{QStringLiteral("login"),
                                         QStringLiteral("Press 一键登录 once the window shows.")};
    const QCommandLineOption delayOption{
        QStringLiteral("screenshot-delay"),
        QStringLiteral("Take the --screenshot picture after MS milliseconds (500)."), QStringLiteral("MS"),
        QStringLiteral("500")};
    const QCommandLineOption sizeOption{QStringLiteral("size"), QStringLiteral("Open the window at WxH."),
                                        QStringLiteral("WxH")};
    const QCommandLineOption posOption{QStringLiteral("pos"), QStringLiteral("Place the window at X,Y."),
                                       QStringLiteral("X,Y")};
    const QCommandLineOption selectOption{QStringLiteral("select-row"),
                                          QStringLiteral("Select row N (its inspector follows)."),
                                          QStringLiteral("N")};
    const QCommandLineOption inspectorOption{
        QStringLiteral("show-inspector"),
        QStringLiteral("Show the inspector's tab below the table, not the log's.")};
    const QCommandLineOption kitOption{
        QStringLiteral("template-kit"),
        QStringLiteral("With --screenshot: open the template kit on the selected row's frame, try a picture "
                       "that is on it, and save the kit's window instead.")};
    const QCommandLineOption fleetOption{
        QStringLiteral("fleet"),
        QStringLiteral(
            "Join the fleet on the Redis broker at URL (redis://host:port) instead of the saved one; "
            "the password comes from ORLO_FLEET_PASSWORD or the settings."),
        QStringLiteral("URL")};
    const QCommandLineOption fleetUserOption{QStringLiteral("fleet-user"),
                                             QStringLiteral("This machine's ACL user on the fleet's broker."),
                                             QStringLiteral("USER")};
    const QCommandLineOption fleetMachineOption{QStringLiteral("fleet-machine"),
                                                QStringLiteral("This machine's name in the fleet."),
                                                QStringLiteral("NAME")};
    const QCommandLineOption fleetDockOption{
        QStringLiteral("fleet-dock"),
        QStringLiteral(
            "Show the fleet dock (机群) in front, in a window of its own; with --screenshot, save the "
            "dock's window instead.")};
    const QCommandLineOption fleetStallOption{
        QStringLiteral("fleet-stall"),
        QStringLiteral("Mark running rows of the fleet unchanged for SECONDS as stalled (120)."),
        QStringLiteral("SECONDS")};

    // Reads the application's arguments; --help (or an unknown option) ends the program here.
    explicit CommandLine(const QApplication& app) {
        parser.setApplicationDescription(QStringLiteral("Orlo operator console"));
        parser.addHelpOption();
        for (const auto* option :
             {&importOption, &screenshotOption, &loginOption, &delayOption, &sizeOption, &posOption,
              &selectOption, &kitOption, &inspectorOption, &fleetOption, &fleetUserOption,
              &fleetMachineOption, &fleetDockOption, &fleetStallOption})
            parser.addOption(*option);
        parser.process(app);
    }
};

// The row menu and the inspector reach the rows' game windows on the game display.
void GiveClientWindowAccess(orlo::MainWindow& window, orlo::X11Connection& x) {
    window.setClientWindowAccess({[&x](orlo::WindowHandle w) {
                                      orlo::ClientWindowInfo info;
                                      info.title = orlo::WindowTitle(x, w);
                                      info.pid = static_cast<std::uint32_t>(orlo::WindowPid(x, w));
                                      info.exists = info.pid != 0 || !info.title.empty();
                                      return info;
                                  },
                                  [&x](orlo::WindowHandle w) { return orlo::RaiseWindow(x, w); }});
}

// A lost game display ends every command, every row says so, the window tells once.
std::unique_ptr<orlo::DisplayWatch> WatchGameDisplay(orlo::Runtime& runtime, const std::string& display,
                                                     orlo::MainWindow& window) {
    QPointer<orlo::MainWindow> guarded(&window);
    return orlo::DisplayWatch::Start(display, [&runtime, display, guarded] {
        orlo::EndCommandsOnLostDisplay(runtime, display, [guarded](std::string_view text) {
            const QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            QMetaObject::invokeMethod(
                guarded.data(),
                [guarded, message] {
                    if (guarded) guarded->showMessage(message);
                },
                Qt::QueuedConnection);
        });
    });
}

// --size and --pos.
void PlaceWindow(orlo::MainWindow& window, const CommandLine& cl) {
    if (cl.parser.isSet(cl.sizeOption)) {
        const QStringList wh = cl.parser.value(cl.sizeOption).split(QLatin1Char('x'));
        if (wh.size() == 2) window.resize(wh[0].toInt(), wh[1].toInt());
    }
    if (cl.parser.isSet(cl.posOption)) {
        const QStringList xy = cl.parser.value(cl.posOption).split(QLatin1Char(','));
        if (xy.size() == 2) window.move(xy[0].toInt(), xy[1].toInt());
    }
}

// --screenshot (with --template-kit): after the delay, a picture of the window (or of the
// kit) saved to the file, then the program ends.
void ScheduleScreenshot(orlo::MainWindow& window, const CommandLine& cl) {
    const QString file = cl.parser.value(cl.screenshotOption);
    const bool kitShot = cl.parser.isSet(cl.kitOption);
    const bool fleetShot = cl.parser.isSet(cl.fleetDockOption);
    QTimer::singleShot(cl.parser.value(cl.delayOption).toInt(), &window, [&window, file, kitShot, fleetShot] {
        QWidget* shown = &window;
        if (fleetShot) {
            window.fleetDock().refresh();
            QApplication::processEvents();
            shown = &window.fleetDock();
        }
        if (kitShot) {
            orlo::TemplateKitDialog* kit = window.openTemplateKit();
            ShowAPictureOnTheFrame(window, *kit);
            QApplication::processEvents();
            shown = kit;
        }
        if (!shown->grab().save(file)) {
            std::fprintf(stderr, "orlo: cannot save %s\n", qPrintable(file));
            QApplication::exit(1);
            return;
        }
        window.close();
    });
}

// What the command line asks for once the window shows: import, login, a row selected, a
// screenshot.
void StartUpActions(orlo::MainWindow& window, const CommandLine& cl) {
    if (cl.parser.isSet(cl.importOption)) window.importAccounts();
    if (cl.parser.isSet(cl.loginOption))
        QTimer::singleShot(0, &window, [&window] { window.control(orlo::kLoginButton)->click(); });
    if (cl.parser.isSet(cl.selectOption)) {
        const int row = cl.parser.value(cl.selectOption).toInt();
        QTimer::singleShot(0, &window, [&window, row] { window.selectRow(row); });
    }
    if (cl.parser.isSet(cl.inspectorOption))
        QTimer::singleShot(0, &window, [&window] {
            window.inspector().show();
            window.inspector().raise();
        });
    if (cl.parser.isSet(cl.screenshotOption)) ScheduleScreenshot(window, cl);
}

// The fleet's settings: the saved ones, with the command line's over them; the password from
// the environment (a command line is readable by every user of the machine) or the settings.
orlo::FleetSettings FleetSettingsFor(const orlo::Runtime& runtime, const CommandLine& cl) {
    orlo::FleetSettings settings = orlo::LoadFleetSettings(runtime.startupDirectory);
    if (cl.parser.isSet(cl.fleetOption)) settings.url = cl.parser.value(cl.fleetOption).toStdString();
    if (cl.parser.isSet(cl.fleetUserOption))
        settings.user = cl.parser.value(cl.fleetUserOption).toStdString();
    if (cl.parser.isSet(cl.fleetMachineOption))
        settings.machine = cl.parser.value(cl.fleetMachineOption).toStdString();
    if (const char* password = std::getenv("ORLO_FLEET_PASSWORD")) settings.password = password;
    return settings;
}

// This machine in the fleet and the fleet dock, (re)connected with `settings`; off when they
// name no broker.
struct FleetMembership {
    orlo::Runtime& runtime;
    orlo::MainWindow& window;
    std::unique_ptr<orlo::FleetLink> link;

    void apply(const orlo::FleetSettings& settings) {
        link.reset();
        if (settings.enabled())
            link = std::make_unique<orlo::FleetLink>(runtime, settings,
                                                     orlo::ConsoleFleetRunner(window, runtime));
        orlo::FleetDock& dock = window.fleetDock();
        dock.setLinkStatus(
            [this] { return link ? orlo::FleetStatusText(link->status()) : std::string("不在机群中"); });
        dock.watch(settings, "console@" + settings.machine);
    }
    ~FleetMembership() { link.reset(); }  // before the window its commands press
};

// The main window over the runtime, until the operator closes it; the exit status. The window
// saves the settings files as it goes.
int RunConsole(orlo::Runtime& runtime, orlo::ControlOptions& options, orlo::AppServices& services,
               const CommandLine& cl) {
    orlo::MainWindow window(runtime, options);
    orlo::BindCommands(window, runtime, *services.clients);
    // Windows game clients start through Wine with the settings of the start-up folder.
    auto applyWine = [&services](const std::string& command, const std::string& prefix) {
        orlo::WineSettings wine = orlo::DefaultWineSettings();
        if (!command.empty()) wine.command = command;
        if (!prefix.empty()) wine.prefix = prefix;
        services.clients->setWine(wine);
    };
    const auto startup = orlo::PathFromUtf8(runtime.startupDirectory);
    applyWine(orlo::LoadSettingText(startup, orlo::kWineCommandFile),
              orlo::LoadSettingText(startup, orlo::kWinePrefixFile));
    window.setWineSettingsHandler(applyWine);
    window.setTemplateNames({orlo::TaskPictureNames().begin(), orlo::TaskPictureNames().end()});
    // The watch goes before the window and the runtime.
    std::unique_ptr<orlo::DisplayWatch> displayWatch;
    if (services.windows) {
        GiveClientWindowAccess(window, services.windows->connection());
        displayWatch = WatchGameDisplay(runtime, services.windows->connection().name(), window);
    }
    FleetMembership fleet{runtime, window, nullptr};
    fleet.apply(FleetSettingsFor(runtime, cl));
    window.setFleetSettingsHandler([&fleet](const orlo::FleetSettings& settings) { fleet.apply(settings); });
    if (cl.parser.isSet(cl.fleetStallOption))
        window.fleetDock().setStallSeconds(cl.parser.value(cl.fleetStallOption).toInt());
    if (cl.parser.isSet(cl.fleetDockOption)) {
        window.fleetDock().setFloating(true);
        window.fleetDock().resize(1000, 640);
        window.fleetDock().show();
        window.fleetDock().raise();
    }
    OfferBundledDefaults(window, runtime.programDirectory);
    PlaceWindow(window, cl);
    window.show();
    StartUpActions(window, cl);
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    orlo::LimitAllocatorArenas();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orlo"));
    orlo::InstallQtChineseTranslations(app);
    const CommandLine commandLine(app);

    std::string displayProblem;
    orlo::AppServices services = orlo::AppServices::Open({}, displayProblem);
    if (!services.windows) std::fprintf(stderr, "orlo: %s: game windows cannot be driven\n", displayProblem.c_str());

    orlo::SystemClock clock;
    orlo::ControlOptions options;  // outlives the runtime and the window, both of which use it
    orlo::Runtime runtime(clock, options, services.checked);
    orlo::RecheckProbe(runtime.pool, services.engines, services.bootstrap);
    runtime.programDirectory = orlo::ProgramDirectory();
    return RunConsole(runtime, options, services, commandLine);
}
