#pragma once
// The fleet dock "机群": every machine of the fleet with its heartbeat's age, its counts and its
// running command; a machine opens into its rows, and a running row whose status has not
// changed for the chosen time is marked "停滞" (its machine opens by itself when that first
// happens). Commands (the console's buttons, by the same
// names) go to a chosen machine or to all of them, and their answers show below.
//
// The dock never waits for the broker: a FleetWatch reads the fleet on a thread of its own,
// and the dock shows its latest snapshot twice a second. Without a fleet configured it says
// so and does nothing.

#include "orlo/fleet/fleet_client.h"
#include "orlo/fleet/fleet_settings.h"

#include <QDockWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace orlo {

class FleetDock final : public QDockWidget {
    Q_OBJECT
public:
    explicit FleetDock(QWidget* parent = nullptr);
    ~FleetDock() override;

    // Reads the fleet through `settings` (empty URL: stops reading, "机群未配置"); `sender` names
    // this console in the commands it sends.
    void watch(const FleetSettings& settings, const std::string& sender);
    // This machine's own link, shown first ("本机：已连接").
    void setLinkStatus(std::function<std::string()> status) { linkStatus_ = std::move(status); }

    // Rows unchanged this long while running are marked (default 120 s).
    void setStallSeconds(int seconds);
    int stallSeconds() const;

    // Sends the command chosen in the dock's boxes, as the "发送" button does.
    void sendChosen();
    // Shows the watch's latest snapshot now (the timer does so twice a second).
    void refresh();
    // The snapshot the dock shows (what tests and the status line read).
    const FleetWatch::Snapshot& shown() const { return shown_; }
    QTreeWidget& tree() { return *tree_; }

private:
    void fill();

    std::unique_ptr<FleetWatch> watch_;
    std::string sender_;
    std::function<std::string()> linkStatus_;
    FleetWatch::Snapshot shown_;
    std::set<QString> openedForStall_;  // machines opened for their stalled rows
    QTimer timer_;
    QLabel* state_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QSpinBox* stall_ = nullptr;
    QComboBox* target_ = nullptr;
    QComboBox* action_ = nullptr;
    QLineEdit* mode_ = nullptr;
    QLineEdit* rows_ = nullptr;
    QPushButton* send_ = nullptr;
    QLabel* answers_ = nullptr;
};

}  // namespace orlo
