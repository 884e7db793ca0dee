#include "orlo/console/fleet_dock.h"

#include <QBrush>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace orlo {
namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Age(std::int64_t ms) {
    const std::int64_t s = std::max<std::int64_t>(0, ms / 1000);
    if (s < 60) return QStringLiteral("%1 秒").arg(s);
    if (s < 3600) return QStringLiteral("%1 分 %2 秒").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1 小时 %2 分").arg(s / 3600).arg(s / 60 % 60);
}

// The dock's command names, as the console's buttons read.
const struct {
    FleetAction action;
    const char* caption;
} kActions[] = {{FleetAction::Login, "一键登录"},
                {FleetAction::Stop, "停止"},
                {FleetAction::StopLogin, "停止登录"},
                {FleetAction::CloseGames, "关所有游戏"},
                {FleetAction::Start, "开始任务（按模式）"}};

constexpr int kMachineColumns = 5;

}  // namespace

FleetDock::FleetDock(QWidget* parent) : QDockWidget(QStringLiteral("机群"), parent) {
    setObjectName(QStringLiteral("机群"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    state_ = new QLabel(QStringLiteral("机群未配置（设置 > 机群…）"), body);
    state_->setObjectName(QStringLiteral("机群状态"));
    state_->setWordWrap(true);
    layout->addWidget(state_);

    tree_ = new QTreeWidget(body);
    tree_->setObjectName(QStringLiteral("机群列表"));
    tree_->setColumnCount(kMachineColumns);
    tree_->setHeaderLabels({QStringLiteral("机器 / 行"), QStringLiteral("心跳 / 账号"),
                            QStringLiteral("统计 / 状态"), QStringLiteral("命令 / 结果"),
                            QStringLiteral("未变化")});
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(tree_, 1);

    auto* stallRow = new QHBoxLayout;
    stallRow->addWidget(new QLabel(QStringLiteral("停滞：运行中的行"), body));
    stall_ = new QSpinBox(body);
    stall_->setObjectName(QStringLiteral("停滞秒数"));
    stall_->setRange(1, 24 * 3600);
    stall_->setValue(120);
    stall_->setSuffix(QStringLiteral(" 秒没有变化"));
    stallRow->addWidget(stall_);
    stallRow->addStretch(1);
    layout->addLayout(stallRow);

    auto* form = new QFormLayout;
    target_ = new QComboBox(body);
    target_->setObjectName(QStringLiteral("机群目标"));
    target_->addItem(QStringLiteral("全部机器"), QString());
    action_ = new QComboBox(body);
    action_->setObjectName(QStringLiteral("机群命令"));
    for (const auto& a : kActions) action_->addItem(QString::fromUtf8(a.caption), static_cast<int>(a.action));
    mode_ = new QLineEdit(body);
    mode_->setObjectName(QStringLiteral("机群模式"));
    mode_->setPlaceholderText(QStringLiteral("开始任务时：模式框里的一项，如 下一点、到30级"));
    rows_ = new QLineEdit(body);
    rows_->setObjectName(QStringLiteral("机群行号"));
    rows_->setPlaceholderText(QStringLiteral("留空为全部行，或 1,3,5"));
    send_ = new QPushButton(QStringLiteral("发送"), body);
    send_->setObjectName(QStringLiteral("机群发送"));
    form->addRow(QStringLiteral("发给"), target_);
    form->addRow(QStringLiteral("命令"), action_);
    form->addRow(QStringLiteral("模式"), mode_);
    form->addRow(QStringLiteral("行号"), rows_);
    form->addRow(send_);
    layout->addLayout(form);
    answers_ = new QLabel(body);
    answers_->setObjectName(QStringLiteral("机群回应"));
    answers_->setWordWrap(true);
    answers_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(answers_);
    setWidget(body);
    send_->setEnabled(false);

    connect(send_, &QPushButton::clicked, this, &FleetDock::sendChosen);
    connect(stall_, &QSpinBox::valueChanged, this, [this] { fill(); });
    // A machine opened by the operator shows its rows at once.
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() == 0) QTimer::singleShot(0, this, &FleetDock::fill);
    });
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, &FleetDock::refresh);
}

FleetDock::~FleetDock() = default;

void FleetDock::watch(const FleetSettings& settings, const std::string& sender) {
    watch_.reset();
    shown_ = {};
    sender_ = sender;
    if (!settings.enabled()) {
        timer_.stop();
        send_->setEnabled(false);
        fill();
        return;
    }
    watch_ = std::make_unique<FleetWatch>(settings);
    send_->setEnabled(true);
    timer_.start();
    refresh();
}

void FleetDock::setStallSeconds(int seconds) { stall_->setValue(seconds); }
int FleetDock::stallSeconds() const { return stall_->value(); }

void FleetDock::refresh() {
    if (watch_) shown_ = watch_->snapshot();
    fill();
}

void FleetDock::sendChosen() {
    if (!watch_) return;
    FleetCommand command;
    command.sender = sender_;
    command.action = static_cast<FleetAction>(action_->currentData().toInt());
    if (command.action == FleetAction::Start) command.mode = mode_->text().trimmed().toStdString();
    const auto rows = ParseRows(rows_->text().trimmed().toStdString());
    if (!rows) {
        answers_->setText(QStringLiteral("行号不对：留空为全部行，或 1 到 200 的行号，用逗号隔开。"));
        return;
    }
    command.rows = *rows;
    watch_->send(target_->currentData().toString().toStdString(), std::move(command));
    answers_->setText(QStringLiteral("已交给发送队列…"));
}

void FleetDock::fill() {
    // The state line: this machine's link, then the fleet's.
    QString state = linkStatus_ ? QStringLiteral("本机：%1　").arg(Utf8(linkStatus_())) : QString();
    if (!watch_)
        state += QStringLiteral("机群未配置（设置 > 机群…）");
    else if (!shown_.connected)
        state += QStringLiteral("机群：未连接 %1").arg(Utf8(shown_.problem));
    else
        state += QStringLiteral("机群：%1 台机器").arg(shown_.picture.machines.size());
    state_->setText(state);

    // Machines, with what was open kept open.
    std::set<QString> open;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        if (tree_->topLevelItem(i)->isExpanded()) open.insert(tree_->topLevelItem(i)->text(0));
    tree_->clear();
    const std::int64_t now = shown_.picture.brokerNowMs;
    const std::int64_t stallMs = static_cast<std::int64_t>(stall_->value()) * 1000;
    const QBrush stalledBrush(QColor(255, 214, 204));
    const QString chosen = target_->currentData().toString();
    target_->blockSignals(true);
    target_->clear();
    target_->addItem(QStringLiteral("全部机器"), QString());
    for (const MachineReport& m : shown_.picture.machines) {
        const QString name = Utf8(m.name);
        target_->addItem(name, name);
        int stalled = 0;
        auto* item = new QTreeWidgetItem(tree_);
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // A machine shows its rows once opened (or opening for its stalled rows): 2 000 rows
        // twice a second would be the GUI thread's work for nothing.
        bool expand = open.count(name) > 0;
        for (const RowReport& r : m.rows)
            if (RowStalled(r, now, stallMs)) ++stalled;
        // It opens by itself when rows of it first stall; closed, it stays closed.
        if (stalled && openedForStall_.insert(name).second) expand = true;
        if (!stalled) openedForStall_.erase(name);
        for (const RowReport& r : m.rows) {
            if (!expand) break;
            auto* row = new QTreeWidgetItem(item);
            row->setText(0, QStringLiteral("第%1行").arg(r.row));
            row->setText(1, Utf8(r.account));
            row->setText(2, Utf8(r.status));
            row->setText(3, Utf8(r.outcome));
            row->setText(4, Age(now - r.changedMs));
            if (RowStalled(r, now, stallMs)) {
                row->setText(3, QStringLiteral("停滞"));
                row->setData(0, Qt::UserRole, true);
                for (int c = 0; c < kMachineColumns; ++c) row->setBackground(c, stalledBrush);
            }
        }
        item->setText(0, name);
        item->setText(1, QStringLiteral("%1前").arg(Age(now - m.heartbeatMs)));
        item->setText(2, QStringLiteral("运行 %1　完成 %2　停止 %3　失败 %4")
                             .arg(m.counts.running)
                             .arg(m.counts.done)
                             .arg(m.counts.stopped)
                             .arg(m.counts.failed));
        item->setText(
            3, m.command.empty()
                   ? QStringLiteral("没有命令在运行")
                   : QStringLiteral("「%1」已运行 %2").arg(Utf8(m.command), Age(now - m.commandSinceMs)));
        item->setText(4, stalled ? QStringLiteral("%1 行停滞").arg(stalled) : QString());
        item->setData(0, Qt::UserRole, stalled);
        if (stalled)
            for (int c = 0; c < kMachineColumns; ++c) item->setBackground(c, stalledBrush);
        item->setExpanded(expand);
    }
    const int index = target_->findData(chosen);
    target_->setCurrentIndex(index < 0 ? 0 : index);
    target_->blockSignals(false);

    // The latest answers, newest first.
    QStringList answers;
    for (auto it = shown_.sent.rbegin(); it != shown_.sent.rend() && answers.size() < 5; ++it) {
        const char* caption = "";
        for (const auto& a : kActions)
            if (a.action == it->command.action) caption = a.caption;
        answers << QStringLiteral("%1 → %2：%3")
                       .arg(QString::fromUtf8(caption) + (it->command.mode.empty()
                                                              ? QString()
                                                              : QStringLiteral(" ") + Utf8(it->command.mode)),
                            Utf8(it->machine), Utf8(it->state));
    }
    if (!answers.isEmpty()) answers_->setText(answers.join(QLatin1Char('\n')));
}

}  // namespace orlo
