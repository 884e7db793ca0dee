#pragma once
// Shared pieces of the creation tests: picture names, placing pictures, and reading the log
// back as clicks and timed statuses.

#include "orlo/tasks/creation.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orlo::test {

using Texts = std::vector<std::string>;

// A questline picture: the folder the flows put in front of a bare file name.
inline std::string Q(std::string_view name) { return R"(新区功能\\起号任务\\)" + std::string(name); }

class CreationTest : public TaskTest {
protected:
    void mode(const std::string& text) { options.setText("组合框5", text); }

    // Left clicks of a row in order, as "x,y" of the pointer when pressed (double clicks too).
    Texts clickPoints(int row = 1) const {
        Texts points;
        std::string last;
        for (const auto& input : log.inputs(row)) {
            if (input.rfind("MoveTo ", 0) == 0) last = input.substr(7);
            if (input == "LeftClick" || input == "LeftDoubleClick") points.push_back(last);
        }
        return points;
    }
    Texts rightClickPoints(int row = 1) const {
        Texts points;
        std::string last;
        for (const auto& input : log.inputs(row)) {
            if (input.rfind("MoveTo ", 0) == 0) last = input.substr(7);
            if (input == "RightClick") points.push_back(last);
        }
        return points;
    }
    bool clicked(const std::string& point, int row = 1) const {
        const Texts points = clickPoints(row);
        return std::find(points.begin(), points.end(), point) != points.end();
    }

    std::size_t statusCount(const std::string& text, int row = 1) const {
        const Texts s = log.statuses(row);
        return static_cast<std::size_t>(std::count(s.begin(), s.end(), text));
    }
    bool wrote(const std::string& text, int row = 1) const { return statusCount(text, row) > 0; }

    // Time of the nth event of a kind with this text; -1 when there is none.
    std::int64_t timeOf(Event::Kind kind, const std::string& text, int nth = 0, int row = 1) const {
        for (const auto& e : log.events(kind, row))
            if (e.text == text && nth-- == 0) return e.t;
        return -1;
    }
    std::int64_t statusTime(const std::string& text, int nth = 0, int row = 1) const {
        return timeOf(Event::Kind::Status, text, nth, row);
    }

    // Steps out of virtual time until the row has written `text` (at least `times` times).
    bool awaitStatus(const std::string& text, std::size_t times = 1, int row = 1) {
        return finish([&] { return statusCount(text, row) >= times; });
    }

    // The dragonfly panel open on Phoenix city with the coordinates typed: the flight confirms
    // at once.
    void showReadyDragonflyPanel(int row = 1) {
        screen(row).show("a11.bmp", 120, 110);
        screen(row).show(Q(R"(蜻蜓\\蜻蜓凤凰城.bmp)"), 600, 500);
        screen(row).show("逗号坐标.bmp", 650, 540);
    }

    // Shows every picture of the list once, on a grid inside the dialogue region, away from the
    // quest buttons and the 一键202 button.
    void showAll(int row, const Texts& pictures, int firstSlot = 0) {
        int i = firstSlot;
        for (const auto& p : pictures) {
            screen(row).show(p, 120 + (i % 20) * 45, 120 + (i / 20) * 40);
            ++i;
        }
    }
};

}  // namespace orlo::test
