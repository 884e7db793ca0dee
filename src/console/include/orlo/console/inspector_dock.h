#pragma once
// The row inspector: for the selected row, its game window's title, pid and binding, a live
// thumbnail of the last frame its engine captured with the searched regions drawn on it, the
// latest searches (pictures or text, region, result, time) and the step its status names. A
// row that waits shows which pictures it waits for and where it looks. Frames are copied by
// the engine only while the dock is shown.

#include "orlo/automation/search_journal.h"
#include "orlo/console/client_windows.h"
#include "orlo/core/runtime.h"

#include <QDockWidget>
#include <QImage>
#include <QTimer>

#include <functional>

class QLabel;
class QTableWidget;

namespace orlo {

// An engine frame as a QImage (a deep copy).
QImage ToQImage(const Image& frame);

class InspectorDock final : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 500;

    InspectorDock(Runtime& rt, const ClientWindowAccess& windows, QWidget* parent = nullptr);
    ~InspectorDock() override;

    // 0: none.
    void setRow(int row);
    // The table was replaced (a new import): what the rows' engines recorded before is not
    // shown any more, only what they search and capture from now on.
    void forgetEarlier();
    int row() const { return row_; }
    // The last frame shown (null when none) and the searches listed.
    const QImage& frame() const { return frame_; }
    // The same frame as the engine captured it (empty when none): what the template kit cuts from.
    const Image& frameImage() const { return frameImage_; }
    const std::vector<SearchRecord>& searches() const { return searches_; }
    QString summary() const;
    QString windowText() const;

signals:
    // "模板工具…" was pressed.
    void templateKitRequested();

public slots:
    // Reads the row's journal, frame and window again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SearchJournal* journal() const;
    void watch(bool on);

    Runtime& rt_;
    const ClientWindowAccess& windows_;
    int row_ = 0;
    SearchJournal* watched_ = nullptr;
    QTimer timer_;
    QImage frame_;
    Image frameImage_;
    std::uint64_t frameSerial_ = 0;
    std::vector<SearchRecord> searches_;
    // Per row engine: the journal's record count and frame serial at the last import; earlier
    // records and frames are not shown.
    std::map<const SearchJournal*, std::pair<std::uint64_t, std::uint64_t>> forgotten_;
    QLabel* header_ = nullptr;
    QLabel* window_ = nullptr;
    QLabel* thumbnail_ = nullptr;
    QLabel* waiting_ = nullptr;
    QTableWidget* table_ = nullptr;
};

}  // namespace orlo
