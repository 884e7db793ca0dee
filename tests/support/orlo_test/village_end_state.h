#pragma once
// What the stand-in's village reports for each bag item once the questline has left it: the
// scene tests that walk the village step by step and the end-to-end run of "到30级" check the
// same end state.

#include <string>
#include <utility>
#include <vector>

namespace orlo_test {

inline const std::vector<std::pair<std::string, std::string>>& VillageItemsAtFlight() {
    static const std::vector<std::pair<std::string, std::string>> items{
        {"pill", "used"},     {"ingot", "used"},         {"might", "used"},   {"outfit", "worn"},
        {"painting", "worn"}, {"dragonflies", "bought"}, {"bar", "dragonfly"}};
    return items;
}

}  // namespace orlo_test
