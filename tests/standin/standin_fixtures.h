#pragma once
// Shared pieces of the stand-in tests: in-memory placeholder assets, rendering a client state,
// and searching a frame the way the tasks do.

#include "orlo/standin/client_state.h"
#include "orlo/standin/placeholders.h"
#include "orlo/standin/render.h"
#include "orlo/standin/scenes.h"
#include "orlo/vision/picture.h"
#include "orlo/vision/picture_search.h"
#include "orlo/vision/text_search.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orlo::standin::test {

// The placeholders of every picture and word the scenes draw, as the generator makes them.
inline Assets PlaceholderAssets() {
    std::map<std::string, Image, std::less<>> pictures;
    for (const auto& name : StandinPictureNames()) pictures.emplace(name, PlaceholderPicture(name));
    auto dict = std::make_shared<Dictionary>(ParseDictionary(PlaceholderDictionary(StandinWords())));
    return Assets(std::move(pictures), std::move(dict));
}

inline Image RenderState(const ClientState& state) {
    Assets assets = PlaceholderAssets();
    Image img;
    Render(state.frame(), assets, img);
    return img;
}

// FindPicE on one picture: the top-left corner of the first match, or nothing.
inline std::optional<SearchHit> FindPicture(const Image& screen, std::string_view name, SearchRect rect,
                                            std::string_view delta = "000000", double sim = 0.9) {
    const Picture picture(PlaceholderPicture(name));
    const Picture* list[] = {&picture};
    PictureSearch search;
    return search.find(screen, rect, list, *ParseDeltaColor(delta), sim, 0);
}

inline std::optional<SearchHit> FindWord(const Image& screen, std::string_view word, SearchRect rect,
                                         std::string_view colours = "ffc800-303030") {
    const Dictionary dict = ParseDictionary(PlaceholderDictionary(StandinWords()));
    TextSearch search;
    return search.find(screen, rect, word, *ParseTextColours(colours), 0.9, dict);
}

inline SearchRect WholeOf(const Image& img) { return {0, 0, img.width - 1, img.height - 1}; }

// A client on the stand-in's scenes, opened at `scene`.
inline ClientState Start(std::string_view scene, ClientOptions options = {}) {
    options.startScene = std::string(scene);
    return ClientState(StandinScenes(), options);
}

// Whether the client's frame draws `picture`.
inline bool Shows(const ClientState& s, std::string_view picture) {
    const Frame f = s.frame();
    return std::any_of(f.ops.begin(), f.ops.end(), [&](const DrawOp& op) {
        return op.kind == DrawOp::Kind::Picture && op.name == picture;
    });
}

}  // namespace orlo::standin::test
