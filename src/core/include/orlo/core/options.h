#pragma once
// Workers read the console's option boxes through this interface: a combo box or edit
// box by its identifier gives its text ("组合框10" → "1键"), a check box its state. The
// console implements it over its controls; tests use MapOptions.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace orlo {

class OptionSource {
public:
    virtual ~OptionSource() = default;
    virtual std::string text(std::string_view controlId) const = 0;
    virtual bool isChecked(std::string_view controlId) const = 0;
};

class MapOptions final : public OptionSource {
public:
    std::string text(std::string_view controlId) const override;
    bool isChecked(std::string_view controlId) const override;
    void setText(std::string_view controlId, std::string text);
    void setChecked(std::string_view controlId, bool checked);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> texts_;
    std::map<std::string, bool, std::less<>> checks_;
};

}  // namespace orlo
