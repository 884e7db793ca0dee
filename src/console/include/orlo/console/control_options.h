#pragma once
// Workers read the option boxes through this: a mirror of every combo box, edit box and
// check box of the window, kept under a lock and updated on the GUI thread whenever a
// control changes. A worker's read takes the lock only, never waits for the GUI thread.
// It must outlive the window whose controls it follows (the Runtime holds it too).

#include "orlo/core/options.h"

class QWidget;

namespace orlo {

class ControlOptions final : public OptionSource {
public:
    using OptionSource::isChecked;
    using OptionSource::text;
    std::string text(std::string_view controlId) const override { return mirror_.text(controlId); }
    bool isChecked(std::string_view controlId) const override { return mirror_.isChecked(controlId); }

    // GUI thread: mirrors every named combo box, edit box and check box below `root` and
    // follows their changes from now on.
    void follow(QWidget* root);

private:
    MapOptions mirror_;
};

}  // namespace orlo
