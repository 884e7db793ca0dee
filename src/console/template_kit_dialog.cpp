#include "orlo/console/template_kit_dialog.h"

#include "orlo/console/inspector_dock.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orlo {
namespace {

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QColor StateColour(TemplateState state) {
    switch (state) {
        case TemplateState::Real:
            return QColor(0, 120, 0);
        case TemplateState::Placeholder:
            return QColor(160, 100, 0);
        case TemplateState::Missing:
        case TemplateState::Unreadable:
            return QColor(190, 0, 0);
    }
    return {};
}

}  // namespace

// ---- the frame view -------------------------------------------------------------------------

TemplateFrameView::TemplateFrameView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("模板画面"));
    setCursor(Qt::CrossCursor);
    setMouseTracking(false);
}

void TemplateFrameView::setFrame(const QImage& frame) {
    frame_ = frame;
    matches_.clear();
    setSelection(selection_);
    setFixedSize(sizeHint());
    update();
}

void TemplateFrameView::setZoom(int zoom) {
    zoom_ = std::clamp(zoom, 1, 8);
    setFixedSize(sizeHint());
    update();
}

QSize TemplateFrameView::sizeHint() const {
    return frame_.isNull() ? QSize(320, 200) : frame_.size() * zoom_;
}

void TemplateFrameView::setSelection(const QRect& rect) {
    const QRect clipped = rect.isEmpty() ? QRect() : rect.intersected(frame_.rect());
    if (clipped == selection_) return;
    selection_ = clipped;
    update();
    emit selectionChanged(selection_);
}

void TemplateFrameView::setMatches(std::vector<QRect> matches) {
    matches_ = std::move(matches);
    update();
}

QPoint TemplateFrameView::framePoint(const QPoint& p) const {
    if (frame_.isNull()) return {};
    return {std::clamp(p.x() / zoom_, 0, frame_.width() - 1), std::clamp(p.y() / zoom_, 0, frame_.height() - 1)};
}

void TemplateFrameView::paintEvent(QPaintEvent*) {
    QPainter paint(this);
    if (frame_.isNull()) {
        paint.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("还没有画面：按“取当前画面”"));
        return;
    }
    paint.drawImage(QRect(QPoint(0, 0), frame_.size() * zoom_), frame_);  // nearest pixel: no smoothing
    auto onScreen = [&](const QRect& r) {
        return QRect(r.x() * zoom_, r.y() * zoom_, r.width() * zoom_, r.height() * zoom_).adjusted(0, 0, -1, -1);
    };
    paint.setBrush(Qt::NoBrush);
    paint.setPen(QPen(QColor(0, 230, 0), 2));
    for (const QRect& m : matches_) paint.drawRect(onScreen(m).adjusted(-1, -1, 1, 1));
    if (!selection_.isEmpty()) {
        paint.setPen(QPen(QColor(255, 220, 0), 1, Qt::DashLine));
        paint.drawRect(onScreen(selection_));
    }
}

void TemplateFrameView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || frame_.isNull()) return;
    dragging_ = true;
    anchor_ = framePoint(event->position().toPoint());
    dragTo(event->position().toPoint());
}

void TemplateFrameView::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) dragTo(event->position().toPoint());
}

void TemplateFrameView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) return;
    dragTo(event->position().toPoint());
    dragging_ = false;
}

void TemplateFrameView::dragTo(const QPoint& widgetPoint) {
    const QPoint p = framePoint(widgetPoint);
    setSelection(QRect(QPoint(std::min(p.x(), anchor_.x()), std::min(p.y(), anchor_.y())),
                       QPoint(std::max(p.x(), anchor_.x()), std::max(p.y(), anchor_.y()))));
}

// ---- the dialog -----------------------------------------------------------------------------

TemplateKitDialog::TemplateKitDialog(std::string folder, std::vector<std::string> names,
                                     std::function<Image()> frameSource, QWidget* parent)
    : QDialog(parent), kit_(std::move(folder), names), frameSource_(std::move(frameSource)) {
    setObjectName(QStringLiteral("模板工具"));
    setWindowTitle(QStringLiteral("模板工具"));

    auto* left = new QWidget(this);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    filter_ = new QLineEdit(left);
    filter_->setObjectName(QStringLiteral("模板筛选"));
    filter_->setPlaceholderText(QStringLiteral("筛选图片名"));
    filter_->setClearButtonEnabled(true);
    list_ = new QTableWidget(0, 3, left);
    list_->setObjectName(QStringLiteral("模板列表"));
    list_->setHorizontalHeaderLabels({QStringLiteral("图片"), QStringLiteral("状态"), QStringLiteral("大小")});
    list_->verticalHeader()->hide();
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    counts_ = new QLabel(left);
    counts_->setObjectName(QStringLiteral("模板统计"));
    auto* refresh = new QPushButton(QStringLiteral("刷新列表"), left);
    refresh->setObjectName(QStringLiteral("模板刷新"));
    leftColumn->addWidget(filter_);
    leftColumn->addWidget(list_, 1);
    auto* countLine = new QHBoxLayout;
    countLine->addWidget(counts_, 1);
    countLine->addWidget(refresh);
    leftColumn->addLayout(countLine);

    auto* right = new QWidget(this);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    auto* frameLine = new QHBoxLayout;
    auto* take = new QPushButton(QStringLiteral("取当前画面"), right);
    take->setObjectName(QStringLiteral("模板取画面"));
    take->setToolTip(QStringLiteral("检查器所选那一行最近一次截到的画面"));
    zoom_ = new QComboBox(right);
    zoom_->setObjectName(QStringLiteral("模板放大"));
    for (int z = 1; z <= 4; ++z) zoom_->addItem(QStringLiteral("%1×").arg(z), z);
    frameLine->addWidget(take);
    frameLine->addWidget(new QLabel(QStringLiteral("放大"), right));
    frameLine->addWidget(zoom_);
    frameLine->addStretch(1);
    view_ = new TemplateFrameView;
    scroll_ = new QScrollArea(right);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    selectionText_ = new QLabel(right);
    selectionText_->setObjectName(QStringLiteral("模板选区"));
    auto* actionLine = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("保存选区"), right);
    save_->setObjectName(QStringLiteral("模板保存"));
    save_->setToolTip(QStringLiteral("把框里的画面存成左边所选的图片，放进程序的数据文件夹"));
    similarity_ = new QDoubleSpinBox(right);
    similarity_->setObjectName(QStringLiteral("模板相似度"));
    similarity_->setRange(0.5, 1.0);
    similarity_->setSingleStep(0.05);
    similarity_->setDecimals(2);
    similarity_->setValue(0.9);
    try_ = new QPushButton(QStringLiteral("试找"), right);
    try_->setObjectName(QStringLiteral("模板试找"));
    try_->setToolTip(QStringLiteral("在这个画面上找左边所选的图片（按数据文件夹里现在的文件），绿框是找到的地方"));
    actionLine->addWidget(selectionText_, 1);
    actionLine->addWidget(save_);
    actionLine->addSpacing(12);
    actionLine->addWidget(new QLabel(QStringLiteral("相似度"), right));
    actionLine->addWidget(similarity_);
    actionLine->addWidget(try_);
    message_ = new QLabel(right);
    message_->setObjectName(QStringLiteral("模板消息"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rightColumn->addLayout(frameLine);
    rightColumn->addWidget(scroll_, 1);
    rightColumn->addLayout(actionLine);
    rightColumn->addWidget(message_);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 600});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    resize(960, 600);

    connect(filter_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(refresh, &QPushButton::clicked, this, [this] { refreshList(); });
    connect(take, &QPushButton::clicked, this, [this] { takeFrame(); });
    connect(zoom_, &QComboBox::currentIndexChanged, this, [this] { view_->setZoom(zoom_->currentData().toInt()); });
    connect(save_, &QPushButton::clicked, this, [this] { saveSelection(); });
    connect(try_, &QPushButton::clicked, this, [this] { tryPicture(); });
    connect(view_, &TemplateFrameView::selectionChanged, this, [this](const QRect& r) {
        selectionText_->setText(r.isEmpty() ? QStringLiteral("在画面上拖出一个框")
                                            : QStringLiteral("选区 (%1,%2) %3×%4")
                                                  .arg(r.x())
                                                  .arg(r.y())
                                                  .arg(r.width())
                                                  .arg(r.height()));
    });
    selectionText_->setText(QStringLiteral("在画面上拖出一个框"));

    refreshList();
    takeFrame();
}

void TemplateKitDialog::fillRow(int row, const TemplateEntry& entry) {
    auto* name = new QTableWidgetItem(Q(entry.name));
    name->setToolTip(Q(entry.name));
    auto* state = new QTableWidgetItem(Q(TemplateStateText(entry.state)));
    state->setForeground(StateColour(entry.state));
    auto* size = new QTableWidgetItem(entry.width > 0 ? QStringLiteral("%1×%2").arg(entry.width).arg(entry.height)
                                                      : QString());
    list_->setItem(row, 0, name);
    list_->setItem(row, 1, state);
    list_->setItem(row, 2, size);
}

void TemplateKitDialog::refreshList() {
    const QString chosen = chosenPicture();
    entries_ = kit_.list();
    list_->setRowCount(static_cast<int>(entries_.size()));
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) fillRow(i, entries_[static_cast<std::size_t>(i)]);
    applyFilter();
    showCounts();
    if (!chosen.isEmpty()) selectPicture(chosen);
}

void TemplateKitDialog::showCounts() {
    int counts[4] = {};
    for (const TemplateEntry& e : entries_) ++counts[static_cast<int>(e.state)];
    counts_->setText(QStringLiteral("%1 张：真图 %2，占位图 %3，缺失 %4，读不出 %5")
                         .arg(entries_.size())
                         .arg(counts[0])
                         .arg(counts[1])
                         .arg(counts[2])
                         .arg(counts[3]));
}

void TemplateKitDialog::applyFilter() {
    const QString text = filter_->text().trimmed();
    for (int i = 0; i < list_->rowCount(); ++i)
        list_->setRowHidden(i, !text.isEmpty() && !list_->item(i, 0)->text().contains(text, Qt::CaseInsensitive));
}

const TemplateEntry* TemplateKitDialog::entryOf(const QString& name) const {
    for (const TemplateEntry& e : entries_)
        if (Q(e.name) == name) return &e;
    return nullptr;
}

bool TemplateKitDialog::takeFrame() {
    Image frame = frameSource_ ? frameSource_() : Image{};
    if (frame.empty()) {
        say(QStringLiteral("检查器里还没有画面：在账号表里选一行，检查器在它下一次找图时截下画面"), false);
        return false;
    }
    setFrame(frame);
    say(QStringLiteral("取到画面 %1×%2").arg(frame_.width).arg(frame_.height), true);
    return true;
}

void TemplateKitDialog::setFrame(const Image& frame) {
    frame_ = frame;
    lastTry_ = {};
    view_->setFrame(ToQImage(frame_));
}

bool TemplateKitDialog::selectPicture(const QString& name) {
    for (int i = 0; i < list_->rowCount(); ++i)
        if (list_->item(i, 0)->text() == name) {
            list_->setRowHidden(i, false);
            list_->selectRow(i);
            list_->scrollToItem(list_->item(i, 0));
            return true;
        }
    return false;
}

QString TemplateKitDialog::chosenPicture() const {
    const auto rows = list_->selectionModel() ? list_->selectionModel()->selectedRows() : QModelIndexList{};
    return rows.isEmpty() ? QString() : list_->item(rows.front().row(), 0)->text();
}

void TemplateKitDialog::setSelection(const QRect& rect) { view_->setSelection(rect); }
QRect TemplateKitDialog::selection() const { return view_->selection(); }
void TemplateKitDialog::setSimilarity(double sim) { similarity_->setValue(sim); }
QString TemplateKitDialog::message() const { return message_->text(); }

void TemplateKitDialog::say(const QString& text, bool ok) {
    message_->setText(text);
    message_->setStyleSheet(ok ? QString() : QStringLiteral("color: #b00000;"));
}

bool TemplateKitDialog::saveSelection() {
    const QString name = chosenPicture();
    if (name.isEmpty()) {
        say(QStringLiteral("没有保存：先在左边选一个图片名"), false);
        return false;
    }
    const QRect r = selection();
    const TemplateEntry* listed = entryOf(name);
    if (listed && listed->state == TemplateState::Real && !r.isEmpty() && (armedName_ != name || armedRect_ != r)) {
        armedName_ = name;
        armedRect_ = r;
        say(QStringLiteral("“%1”已经是真图：再按一次“保存选区”就用这个框换掉它").arg(name), false);
        return false;
    }
    armedName_.clear();
    const TemplateOutcome outcome =
        kit_.save(name.toStdString(), frame_, {r.x(), r.y(), r.width(), r.height()});
    say(Q(outcome.message), outcome.ok);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (Q(entries_[i].name) == name) {
            entries_[i] = kit_.entry(entries_[i].name);
            for (int row = 0; row < list_->rowCount(); ++row)
                if (list_->item(row, 0)->text() == name) fillRow(row, entries_[i]);
        }
    showCounts();
    return outcome.ok;
}

bool TemplateKitDialog::tryPicture() {
    const QString name = chosenPicture();
    if (name.isEmpty()) {
        say(QStringLiteral("先在左边选一个图片名"), false);
        return false;
    }
    lastTry_ = kit_.tryOn(name.toStdString(), frame_, similarity_->value());
    std::vector<QRect> boxes;
    for (const TemplateMatch& m : lastTry_.matches) boxes.emplace_back(m.x, m.y, lastTry_.width, lastTry_.height);
    view_->setMatches(std::move(boxes));
    if (!lastTry_.matches.empty()) {  // the first match in view
        const int z = view_->zoom();
        scroll_->ensureVisible((lastTry_.matches[0].x + lastTry_.width / 2) * z,
                               (lastTry_.matches[0].y + lastTry_.height / 2) * z, 120, 120);
    }
    say(Q(lastTry_.message), lastTry_.ok && !lastTry_.matches.empty());
    return lastTry_.ok && !lastTry_.matches.empty();
}

}  // namespace orlo
