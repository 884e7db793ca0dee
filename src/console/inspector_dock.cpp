#include "orlo/console/inspector_dock.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orlo {
namespace {

constexpr int kThumbnailWidth = 240;

QString Region(const SearchRecord& r) {
    return QStringLiteral("(%1,%2)-(%3,%4)").arg(r.x1).arg(r.y1).arg(r.x2).arg(r.y2);
}

QString Result(const SearchRecord& r) {
    return r.found() ? QStringLiteral("找到 #%1 在 (%2,%3)").arg(r.index).arg(r.x).arg(r.y) : QStringLiteral("没找到");
}

}  // namespace

QImage ToQImage(const Image& frame) {
    if (frame.empty()) return {};
    const QImage view(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width, frame.height,
                      static_cast<qsizetype>(frame.stride) * 4, QImage::Format_RGB32);
    return view.copy();
}

InspectorDock::InspectorDock(Runtime& rt, const ClientWindowAccess& windows, QWidget* parent)
    : QDockWidget(QStringLiteral("检查器"), parent), rt_(rt), windows_(windows) {
    setObjectName(QStringLiteral("检查器窗"));
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);
    header_ = new QLabel(body);
    header_->setObjectName(QStringLiteral("检查器行"));
    header_->setWordWrap(true);
    window_ = new QLabel(body);
    window_->setObjectName(QStringLiteral("检查器窗口"));
    window_->setWordWrap(true);
    window_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    waiting_ = new QLabel(body);
    waiting_->setObjectName(QStringLiteral("检查器等待"));
    waiting_->setWordWrap(true);
    thumbnail_ = new QLabel(body);
    thumbnail_->setObjectName(QStringLiteral("检查器画面"));
    thumbnail_->setFixedSize(kThumbnailWidth, kThumbnailWidth * 10 / 16);
    thumbnail_->setAlignment(Qt::AlignCenter);
    thumbnail_->setFrameShape(QFrame::StyledPanel);
    table_ = new QTableWidget(0, 5, body);
    table_->setObjectName(QStringLiteral("检查器搜索"));
    table_->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("找"), QStringLiteral("区域"),
                                       QStringLiteral("相似度"), QStringLiteral("结果")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The texts beside the thumbnail, the searches below both, as wide as the dock: their
    // pictures and results need the width.
    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* headerLine = new QHBoxLayout;
    headerLine->addWidget(header_, 1);
    texts->addLayout(headerLine);
    texts->addWidget(window_);
    texts->addWidget(waiting_);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    top->addWidget(thumbnail_, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addWidget(table_, 1);
    auto* kit = new QPushButton(QStringLiteral("模板工具…"), body);
    kit->setObjectName(QStringLiteral("检查器模板工具"));
    kit->setToolTip(QStringLiteral("在这个画面上框出图片，存成任务用的模板，再试着找一找"));
    connect(kit, &QPushButton::clicked, this, &InspectorDock::templateKitRequested);
    headerLine->addWidget(kit, 0, Qt::AlignTop);
    // A short window shrinks the docks below the table first: the inspector then scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("检查器滚动"));
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setWidget(scroll);
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &InspectorDock::refresh);
    refresh();
}

InspectorDock::~InspectorDock() { watch(false); }

SearchJournal* InspectorDock::journal() const {
    if (row_ < 1 || row_ > kMaxRows) return nullptr;
    return rt_.pool.forRow(row_).searchJournal();
}

void InspectorDock::watch(bool on) {
    SearchJournal* wanted = on ? journal() : nullptr;
    if (wanted == watched_) return;
    if (watched_) watched_->setWatched(false);
    watched_ = wanted;
    if (watched_) watched_->setWatched(true);
}

void InspectorDock::setRow(int row) {
    if (row == row_) return;
    row_ = row;
    frame_ = {};
    frameSerial_ = 0;
    frameImage_ = {};
    watch(isVisible());
    refresh();
}

void InspectorDock::forgetEarlier() {
    for (int row = 1; row <= kMaxRows; ++row) {
        SearchJournal* j = rt_.pool.forRow(row).searchJournal();
        if (!j) continue;
        std::uint64_t serial = 0;
        Image unused;
        j->lastFrame(unused, &serial);
        forgotten_[j] = {j->recordCount(), serial};
        j->requestFrame();  // what the row shows now, at its next search
    }
    frame_ = {};
    frameImage_ = {};
    frameSerial_ = 0;
    refresh();
}

void InspectorDock::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    watch(true);
    timer_.start();
    refresh();
}

void InspectorDock::hideEvent(QHideEvent* event) {
    QDockWidget::hideEvent(event);
    watch(false);  // the engine stops copying frames
    timer_.stop();
}

QString InspectorDock::summary() const {
    if (searches_.empty()) return QStringLiteral("还没有搜索");
    const SearchRecord& last = searches_.back();
    if (last.found())
        return QStringLiteral("最近一次找到了：%1").arg(QString::fromUtf8(last.what));
    const QString sought = QStringLiteral("%1，找的区域 %2，相似度 %3")
                               .arg(QString::fromUtf8(last.what), Region(last))
                               .arg(last.sim, 0, 'f', 2);
    // A row waits only while one of its threads lives to search again.
    if (rt_.rowBusy(row_)) return QStringLiteral("在等：") + sought;
    return QStringLiteral("最近一次没找到：%1（这一行没有任务在运行，不在等）").arg(sought);
}

QString InspectorDock::windowText() const { return window_->text(); }

void InspectorDock::refresh() {
    if (row_ < 1 || row_ > rt_.table.rowCount()) {
        header_->setText(QStringLiteral("在账号表里选一行"));
        window_->clear();
        waiting_->clear();
        thumbnail_->clear();
        table_->setRowCount(0);
        searches_.clear();
        return;
    }
    header_->setText(QStringLiteral("第%1行　当前步骤：%2").arg(row_).arg(QString::fromStdString(rt_.table.status(row_))));

    const WindowHandle window = rt_.gameWindows.forRow(row_).value_or(0);
    SearchJournal* j = journal();
    const WindowHandle bound = j ? j->boundWindow() : 0;
    QString windowLine;
    if (window == 0) {
        windowLine = QStringLiteral("窗口：还没有");
    } else {
        ClientWindowInfo info;
        if (windows_.describe) info = windows_.describe(window);
        windowLine = QStringLiteral("窗口 0x%1　标题：%2　进程号：%3")
                         .arg(window, 0, 16)
                         .arg(info.exists ? QString::fromStdString(info.title) : QStringLiteral("（窗口不在了）"))
                         .arg(info.pid ? QString::number(info.pid) : QStringLiteral("?"));
    }
    windowLine += bound == 0        ? QStringLiteral("　绑定：未绑定")
                  : bound == window ? QStringLiteral("　绑定：已绑定这个窗口")
                                    : QStringLiteral("　绑定：0x%1").arg(bound, 0, 16);
    window_->setText(windowLine);

    searches_ = j ? j->recent() : std::vector<SearchRecord>{};
    const auto forgotten = j ? forgotten_.find(j) : forgotten_.end();
    if (forgotten != forgotten_.end()) {
        // The ring holds the latest records, oldest first: keep those made since the import.
        const std::uint64_t since =
            j->recordCount() - std::min<std::uint64_t>(j->recordCount(), searches_.size());
        const std::uint64_t drop = forgotten->second.first > since ? forgotten->second.first - since : 0;
        searches_.erase(
            searches_.begin(),
            searches_.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(drop, searches_.size())));
    }
    waiting_->setText(summary());
    // The columns are fitted to their contents once the list is filled: fitted at every cell
    // set, each cell would lay out the text of every cell again, and the GUI thread would
    // stall for tens of milliseconds at each refresh.
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    table_->setRowCount(static_cast<int>(searches_.size()));
    for (int i = 0; i < static_cast<int>(searches_.size()); ++i) {
        const SearchRecord& r = searches_[searches_.size() - 1 - static_cast<std::size_t>(i)];  // newest first
        const QString cells[] = {QDateTime::fromMSecsSinceEpoch(r.atMs).toString(QStringLiteral("HH:mm:ss.zzz")),
                                 (r.text ? QStringLiteral("字 ") : QStringLiteral("图 ")) + QString::fromUtf8(r.what),
                                 Region(r), QString::number(r.sim, 'f', 2), Result(r)};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            table_->setItem(i, c, item);
        }
    }
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);

    if (j) {
        Image image;
        std::uint64_t serial = 0;
        const std::uint64_t forgottenSerial = forgotten != forgotten_.end() ? forgotten->second.second : 0;
        if (j->lastFrame(image, &serial) && serial != frameSerial_ && serial > forgottenSerial) {
            frame_ = ToQImage(image);
            frameImage_ = std::move(image);
            frameSerial_ = serial;
        }
    }
    if (frame_.isNull()) {
        thumbnail_->setText(QStringLiteral("还没有画面（检查器打开后，下一次搜索时截取）"));
        return;
    }
    // The searched regions on the frame: the latest in yellow, its hit in green.
    QImage shown = frame_;
    QPainter paint(&shown);
    paint.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < searches_.size(); ++i) {
        const SearchRecord& r = searches_[i];
        const bool latest = i + 1 == searches_.size();
        paint.setPen(QPen(latest ? QColor(255, 220, 0) : QColor(255, 80, 80, 120), latest ? 4 : 2));
        paint.drawRect(QRect(QPoint(r.x1, r.y1), QPoint(r.x2, r.y2)));
        if (latest && r.found()) {
            paint.setPen(QPen(QColor(0, 230, 0), 4));
            paint.drawRect(QRect(r.x - 4, r.y - 4, 24, 24));
        }
    }
    paint.end();
    thumbnail_->setPixmap(QPixmap::fromImage(
        shown.scaled(thumbnail_->width(), thumbnail_->height(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace orlo
