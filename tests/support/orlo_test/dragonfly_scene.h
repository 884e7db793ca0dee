#pragma once
// The dragonfly panel as the task tests show it on a scripted screen: open on 王城 with the
// coordinates typed, so that FlyByDragonfly goes straight on to the teleport's confirmation.

#include "orlo_test/scripted_screen.h"

#include <utility>

namespace orlo::test {

// The panel open (a11.bmp), 王城 selected and the coordinates typed.
inline void ShowDragonflyPanelOnKingCity(ScriptedScreen& s) {
    s.show("a11.bmp", 120, 110);
    s.show("蜻蜓王城.bmp", 600, 120);
    s.show("逗号坐标.bmp", 650, 400);
}

// The panel as above with the teleport's confirmation dialog up: its confirm button closes the
// dialog, and then `arrived` (if any) shows what waits at the destination.
inline void ShowReadyDragonflyFlight(ScriptedScreen& s, ScriptedScreen::Reaction arrived = {}) {
    ShowDragonflyPanelOnKingCity(s);
    s.show("蜻蜓确定.bmp", 500, 500);
    s.show("确定.bmp", 520, 520);
    s.onClick("确定.bmp", [arrived = std::move(arrived)](ScriptedScreen& sc) {
        sc.hide("确定.bmp");
        sc.hide("蜻蜓确定.bmp");
        if (arrived) arrived(sc);
    });
}

}  // namespace orlo::test
