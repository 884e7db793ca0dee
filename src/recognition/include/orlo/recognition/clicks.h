#pragma once
// Click helpers every task shares. The pointer goes to the point twice with a pause in
// between, so the game registers the hover before the click.

#include "orlo/core/row.h"

namespace orlo {

void ClickAt(const Row& row, int x, int y);
void RightClickAt(const Row& row, int x, int y);
void DoubleClickAt(const Row& row, int x, int y);

// Clicks every visible confirm button, one per pass in the order the search reports
// them, until none is left. No stop check: a button that never goes away keeps it
// clicking until the worker is stopped.
void DismissConfirmations(const Row& row);

}  // namespace orlo
