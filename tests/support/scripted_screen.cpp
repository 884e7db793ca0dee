#include "orlo_test/scripted_screen.h"

#include "orlo/automation/find_result.h"
#include "orlo/core/thread_context.h"

#include <climits>

namespace orlo::test {
namespace {

std::vector<std::string_view> SplitBars(std::string_view list) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto bar = list.find('|');
        parts.push_back(list.substr(0, bar));
        if (bar == std::string_view::npos) return parts;
        list.remove_prefix(bar + 1);
    }
}

// True when position a comes before b in the scan order of direction `dir`.
bool ScansBefore(int dir, int ax, int ay, int bx, int by) {
    const bool bottomUp = dir == 1 || dir == 3;
    const bool rightToLeft = dir == 2 || dir == 3;
    if (ay != by) return bottomUp ? ay > by : ay < by;
    return rightToLeft ? ax > bx : ax < bx;
}

}  // namespace

void ScriptedScreen::show(const std::string& name, int x, int y, int w, int h) {
    std::lock_guard lock(mutex_);
    shown_[name].push_back({x, y, w, h});
}

void ScriptedScreen::hide(const std::string& name) {
    std::lock_guard lock(mutex_);
    shown_.erase(name);
}

bool ScriptedScreen::visible(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = shown_.find(name);
    return it != shown_.end() && !it->second.empty();
}

void ScriptedScreen::hideAll() {
    std::lock_guard lock(mutex_);
    shown_.clear();
}

void ScriptedScreen::onClick(const std::string& name, Reaction reaction) {
    std::lock_guard lock(mutex_);
    clicks_[name].push_back(std::move(reaction));
}

void ScriptedScreen::onRightClick(const std::string& name, Reaction reaction) {
    std::lock_guard lock(mutex_);
    rightClicks_[name].push_back(std::move(reaction));
}

void ScriptedScreen::onKey(int vk, Reaction reaction) {
    std::lock_guard lock(mutex_);
    keys_[vk].push_back(std::move(reaction));
}

void ScriptedScreen::onSendString(Reaction reaction) {
    std::lock_guard lock(mutex_);
    sendStrings_.push_back(std::move(reaction));
}

void ScriptedScreen::onSearch(const std::string& name, Reaction reaction) {
    std::lock_guard lock(mutex_);
    searches_[name].push_back(std::move(reaction));
}

void ScriptedScreen::searched(std::string_view list) {
    std::vector<Reaction> fire;
    {
        std::lock_guard lock(mutex_);
        for (std::string_view name : SplitBars(list))
            if (auto it = searches_.find(std::string(name)); it != searches_.end())
                fire.insert(fire.end(), it->second.begin(), it->second.end());
    }
    for (auto& r : fire) r(*this);
}

void ScriptedScreen::countCall() {
    if (++calls_ > callBudget_) {
        clock_.expire();
        throw WorkerCancelled{};
    }
}

std::string ScriptedScreen::search(int x1, int y1, int x2, int y2, std::string_view list, int dir) {
    std::lock_guard lock(mutex_);
    const auto names = SplitBars(list);
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index].empty()) continue;
        auto it = shown_.find(std::string(names[index]));
        if (it == shown_.end()) continue;
        bool found = false;
        int bestX = 0, bestY = 0;
        for (const Box& b : it->second) {
            if (b.x < x1 || b.y < y1 || b.x + b.w - 1 > x2 || b.y + b.h - 1 > y2) continue;
            if (!found || ScansBefore(dir, b.x, b.y, bestX, bestY)) {
                bestX = b.x;
                bestY = b.y;
                found = true;
            }
        }
        if (found) return FormatFindResult(static_cast<int>(index), bestX, bestY);
    }
    return std::string(kNotFound);
}

std::string ScriptedScreen::FindPicE(int x1, int y1, int x2, int y2, std::string_view picList,
                                     std::string_view, double, int dir) {
    countCall();
    if (const int ms = searchTimeMs_) PreciseDelay(ms);
    log_.add({clock_.nowMs(), row_, Event::Kind::Find, std::string(picList)});
    std::string result = search(x1, y1, x2, y2, picList, dir);
    searched(picList);
    return result;
}

std::string ScriptedScreen::FindStrE(int x1, int y1, int x2, int y2, std::string_view text, std::string_view,
                                     double) {
    countCall();
    if (const int ms = searchTimeMs_) PreciseDelay(ms);
    log_.add({clock_.nowMs(), row_, Event::Kind::FindText, std::string(text)});
    std::string result = search(x1, y1, x2, y2, text, 0);
    searched(text);
    return result;
}

void ScriptedScreen::input(std::string text) {
    countCall();
    log_.add({clock_.nowMs(), row_, Event::Kind::Input, std::move(text)});
}

void ScriptedScreen::react(const std::map<std::string, std::vector<Reaction>>& table) {
    std::vector<Reaction> fire;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [name, reactions] : table) {
            auto it = shown_.find(name);
            if (it == shown_.end()) continue;
            for (const Box& b : it->second)
                if (x_ >= b.x && x_ < b.x + b.w && y_ >= b.y && y_ < b.y + b.h) {
                    fire.insert(fire.end(), reactions.begin(), reactions.end());
                    break;
                }
        }
    }
    for (auto& r : fire) r(*this);
}

int ScriptedScreen::MoveTo(int x, int y) {
    {
        std::lock_guard lock(mutex_);
        x_ = x;
        y_ = y;
    }
    input("MoveTo " + std::to_string(x) + "," + std::to_string(y));
    return 1;
}

int ScriptedScreen::LeftClick() {
    input("LeftClick");
    react(clicks_);
    return 1;
}

int ScriptedScreen::RightClick() {
    input("RightClick");
    react(rightClicks_);
    return 1;
}

int ScriptedScreen::LeftDoubleClick() {
    input("LeftDoubleClick");
    react(clicks_);
    return 1;
}

int ScriptedScreen::WheelDown() {
    input("WheelDown");
    return 1;
}

int ScriptedScreen::KeyPress(int vk) {
    input("KeyPress " + std::to_string(vk));
    std::vector<Reaction> fire;
    {
        std::lock_guard lock(mutex_);
        if (auto it = keys_.find(vk); it != keys_.end()) fire = it->second;
    }
    for (auto& r : fire) r(*this);
    return 1;
}

int ScriptedScreen::KeyDown(int vk) {
    input("KeyDown " + std::to_string(vk));
    return 1;
}

int ScriptedScreen::KeyUp(int vk) {
    input("KeyUp " + std::to_string(vk));
    return 1;
}

int ScriptedScreen::SendString(WindowHandle, std::string_view text) {
    input("SendString " + std::string(text));
    std::vector<Reaction> fire;
    {
        std::lock_guard lock(mutex_);
        fire = sendStrings_;
    }
    for (auto& r : fire) r(*this);
    return 1;
}

}  // namespace orlo::test
