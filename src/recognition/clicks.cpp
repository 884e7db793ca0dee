#include "orlo/recognition/clicks.h"

#include "orlo/recognition/regions.h"

namespace orlo {
namespace {

constexpr std::string_view kConfirmButtons =
    "确定.bmp|确定1.bmp|确定2.bmp|确定3.bmp|确定4.bmp|确定5.bmp|参与抢购.bmp|使用.bmp|确定起号名字.bmp|"
    "技能激活确定.bmp|国战确定.bmp";

enum class Press { Left, Right, Double };

void PointAndPress(const Row& row, int x, int y, Press press) {
    row.automation().MoveTo(x, y);
    row.shortPause();
    row.automation().MoveTo(x, y);
    row.shortPause();
    switch (press) {
        case Press::Left: row.automation().LeftClick(); break;
        case Press::Right: row.automation().RightClick(); break;
        case Press::Double: row.automation().LeftDoubleClick(); break;
    }
    row.shortPause();
}

}  // namespace

void ClickAt(const Row& row, int x, int y) { PointAndPress(row, x, y, Press::Left); }

void RightClickAt(const Row& row, int x, int y) { PointAndPress(row, x, y, Press::Right); }

void DoubleClickAt(const Row& row, int x, int y) { PointAndPress(row, x, y, Press::Double); }

void DismissConfirmations(const Row& row) {
    while (auto button = row.find(kGameWindowRegion, kConfirmButtons, kExactColour, 0.8)) {
        row.shortPause();
        row.hoverAndClick(button->x, button->y);
        row.shortPause();
    }
}

}  // namespace orlo
