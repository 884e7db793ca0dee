#include "orlo/automation/find_result.h"

#include "orlo/automation/automation_object.h"

#include <charconv>

namespace orlo {
namespace {

int FieldAsInt(std::string_view field) {
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

}  // namespace

std::optional<Found> ParseFindResult(std::string_view result) {
    if (result == kNotFound) return std::nullopt;
    std::string_view fields[3];
    for (int i = 0; i < 3; ++i) {
        auto bar = result.find('|');
        fields[i] = result.substr(0, bar);
        result = bar == std::string_view::npos ? std::string_view{} : result.substr(bar + 1);
    }
    return Found{FieldAsInt(fields[0]), FieldAsInt(fields[1]), FieldAsInt(fields[2])};
}

std::string FormatFindResult(int index, int x, int y) {
    return std::to_string(index) + '|' + std::to_string(x) + '|' + std::to_string(y);
}

}  // namespace orlo
