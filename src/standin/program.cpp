#include "orlo/standin/program.h"

#include "orlo/standin/scenes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace orlo::standin {
namespace {

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

std::optional<ProgramSetup> ReadProgramSetup(const std::function<std::string(const char*)>& env,
                                             std::string& error) {
    ProgramSetup setup;
    setup.data = env("ORLO_STANDIN_DATA");
    setup.logPath = env("ORLO_STANDIN_LOG");
    if (const std::string start = env("ORLO_STANDIN_START"); !start.empty()) setup.options.startScene = start;
    if (const auto popups = SplitCommas(env("ORLO_STANDIN_POPUPS")); !popups.empty())
        setup.options.popupsOnEntry[std::string(kGameScene)] = popups;
    if (env("ORLO_STANDIN_NEW_ACCOUNT") == "1")
        setup.options.sceneInstead[std::string(kCharacterListScene)] = std::string(kCreationScene);
    if (const std::string pos = env("ORLO_STANDIN_GAME_POS"); !pos.empty()) {
        int x = 0, y = 0;
        char extra = 0;
        if (std::sscanf(pos.c_str(), "%d,%d%c", &x, &y, &extra) != 2) {
            error = "ORLO_STANDIN_GAME_POS must read X,Y";
            return std::nullopt;
        }
        setup.gamePos = {x, y};
    }
    setup.monsters = DefaultSeaMonsters();
    if (const std::string sea = env("ORLO_STANDIN_SEA"); !sea.empty()) {
        auto parsed = ParseSeaMonsters(sea);
        if (!parsed) {
            error = "ORLO_STANDIN_SEA must read X,Y[,V];...";
            return std::nullopt;
        }
        setup.monsters = std::move(*parsed);
    }
    setup.book = WithSeaMonsters(StandinScenes(), setup.monsters);
    if (const std::string pulse = env("ORLO_STANDIN_PULSE"); !pulse.empty())
        setup.pulseMs = std::atoi(pulse.c_str());
    return setup;
}

std::string EscapeLogValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string LogLine(std::string_view kind, long pid,
                    const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string text = std::string(kind) + "\tpid=" + std::to_string(pid);
    for (const auto& [k, v] : fields) text += "\t" + k + "=" + EscapeLogValue(v);
    text += '\n';
    return text;
}

std::vector<Record> ResultRecords(const ClientState::Result& r) {
    std::vector<Record> out;
    if (r.submitted) {
        // A login records the account and password; other dialogs their scene and boxes.
        if (r.submitted->scene == kLoginScene) {
            out.push_back({"login", r.submitted->fields});
        } else {
            auto fields = r.submitted->fields;
            fields.insert(fields.begin(), {"scene", r.submitted->scene});
            out.push_back({"submit", std::move(fields)});
        }
    }
    out.insert(out.end(), r.records.begin(), r.records.end());
    if (r.removed) out.push_back({"removed", {{"picture", *r.removed}}});
    return out;
}

std::vector<Record> SceneRecords(std::string_view scene, const std::vector<SeaMonster>& monsters) {
    std::vector<Record> out{{"scene", {{"name", std::string(scene)}}}};
    if (scene != kSeaScene) return out;
    for (const SeaMonster& m : monsters)
        if (const auto box = SeaMonsterBox(m))
            out.push_back({"seamonster",
                           {{"variant", std::to_string(m.variant)},
                            {"x1", std::to_string(box->x1)},
                            {"y1", std::to_string(box->y1)},
                            {"x2", std::to_string(box->x2)},
                            {"y2", std::to_string(box->y2)}}});
    return out;
}

std::vector<FontText> FontTexts(const Frame& frame) {
    auto ascii = [](const std::string& text) {
        std::string out;
        for (const char ch : text) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c < 0x80)
                out += c >= 0x20 ? static_cast<char>(c) : '?';
            else if ((c & 0xC0) != 0x80)
                out += '?';  // one mark per UTF-8 character
        }
        return out;
    };
    std::vector<FontText> texts;
    for (const auto& op : frame.ops) {
        if (op.kind == DrawOp::Kind::Label) texts.push_back({op.rect.x1, op.rect.y1, ascii(op.name)});
        if (op.kind == DrawOp::Kind::Box)
            texts.push_back({op.rect.x1 + 4, (op.rect.y1 + op.rect.y2) / 2 + 4, ascii(op.name)});
    }
    return texts;
}

Record PulsePopup::shown() {
    shownUs_ = SteadyMicroseconds();
    return {"pulse", {{"shown_us", std::to_string(shownUs_)}}};
}

std::optional<Record> PulsePopup::pressed(const ClientState& state) {
    if (shownUs_ == 0 || !state.popups().empty()) return std::nullopt;
    const std::int64_t now = SteadyMicroseconds();
    Record closed{"pulse",
                  {{"closed_us", std::to_string(now)}, {"latency_us", std::to_string(now - shownUs_)}}};
    shownUs_ = 0;
    return closed;
}

std::int64_t SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace orlo::standin
