#pragma once
// "模板工具": the template kit's window. It lists every picture the task code uses, marked
// 真图 (a capture), 占位图 (the generated placeholder), 缺失 or 读不出; shows the inspector's
// last frame, on which the operator drags a rectangle and saves it under the chosen name; and
// tries the chosen picture on the frame at a chosen similarity, drawing where it matches.
// The work is done by TemplateKit (no Qt); this is its view.

#include "orlo/console/template_kit.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;

namespace orlo {

// The frame at a whole-number zoom; a drag with the left button selects a rectangle of frame
// pixels (both corners included), and matches are drawn as green boxes.
class TemplateFrameView final : public QWidget {
    Q_OBJECT
public:
    explicit TemplateFrameView(QWidget* parent = nullptr);

    void setFrame(const QImage& frame);
    void setZoom(int zoom);
    int zoom() const { return zoom_; }
    // In frame pixels; empty for none. Clipped to the frame.
    void setSelection(const QRect& rect);
    QRect selection() const { return selection_; }
    void setMatches(std::vector<QRect> matches);
    // The frame pixel under a point of the widget.
    QPoint framePoint(const QPoint& widgetPoint) const;
    QSize sizeHint() const override;

signals:
    void selectionChanged(const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dragTo(const QPoint& widgetPoint);

    QImage frame_;
    int zoom_ = 1;
    QRect selection_;
    std::vector<QRect> matches_;
    bool dragging_ = false;
    QPoint anchor_;
};

class TemplateKitDialog final : public QDialog {
    Q_OBJECT
public:
    // `folder`: the data folder; `names`: the pictures the task code uses; `frameSource`: the
    // frame "取当前画面" takes (the inspector's; an empty image when there is none).
    TemplateKitDialog(std::string folder, std::vector<std::string> names, std::function<Image()> frameSource,
                      QWidget* parent = nullptr);

    const TemplateKit& kit() const { return kit_; }
    const std::vector<TemplateEntry>& entries() const { return entries_; }
    // The entry of `name` as listed (null when it is not in the list).
    const TemplateEntry* entryOf(const QString& name) const;

    // "取当前画面": the frame source's frame; false (with a message) when it has none.
    bool takeFrame();
    void setFrame(const Image& frame);
    const Image& frame() const { return frame_; }
    bool selectPicture(const QString& name);
    QString chosenPicture() const;
    void setSelection(const QRect& rect);
    QRect selection() const;
    void setSimilarity(double sim);
    TemplateFrameView& frameView() { return *view_; }

    // "保存选区". A real picture is only replaced by a second press for the same name and
    // rectangle; the first one says so.
    bool saveSelection();
    // "试找".
    bool tryPicture();
    const TemplateTry& lastTry() const { return lastTry_; }
    // "刷新列表": every file's state again.
    void refreshList();
    QString message() const;

private:
    void fillRow(int row, const TemplateEntry& entry);
    void applyFilter();
    void showCounts();
    void say(const QString& text, bool ok);

    TemplateKit kit_;
    std::function<Image()> frameSource_;
    std::vector<TemplateEntry> entries_;
    Image frame_;
    TemplateTry lastTry_;
    QString armedName_;  // a real picture the next save may replace
    QRect armedRect_;

    QLineEdit* filter_ = nullptr;
    QTableWidget* list_ = nullptr;
    QLabel* counts_ = nullptr;
    TemplateFrameView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QLabel* selectionText_ = nullptr;
    QDoubleSpinBox* similarity_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* try_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace orlo
