#pragma once
// Workers read the console's option boxes through this interface: a combo box or edit box
// gives its text (kKeyCyclingModeBox → "1键"), a check box its state. The console implements
// it over its controls; tests use MapOptions. Code reads a box by its name in control_ids.h;
// the identifier strings are there for implementations and tests.

#include "orlo/core/control_ids.h"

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

    template <TextControlId Id>
    std::string text(Id box) const {
        return text(box.name);
    }
    bool isChecked(CheckBoxId box) const { return isChecked(box.name); }
};

class MapOptions final : public OptionSource {
public:
    using OptionSource::isChecked;
    using OptionSource::text;
    std::string text(std::string_view controlId) const override;
    bool isChecked(std::string_view controlId) const override;
    void setText(std::string_view controlId, std::string text);
    void setChecked(std::string_view controlId, bool checked);

    template <TextControlId Id>
    void setText(Id box, std::string text) {
        setText(box.name, std::move(text));
    }
    void setChecked(CheckBoxId box, bool checked) { setChecked(box.name, checked); }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> texts_;
    std::map<std::string, bool, std::less<>> checks_;
};

}  // namespace orlo
