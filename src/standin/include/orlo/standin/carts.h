#pragma once
// The national-cart scene: a field with national carts ("国家车\\1.bmp".."国家车\\8.bmp") in
// view. A click on a cart selects it; the A key then destroys the selected cart (the 2 key is
// taken and does nothing), which is logged. "砸车"'s national-cart task clicks each cart and
// presses 2 and A until none is left.

#include "orlo/standin/scene.h"

#include <string_view>

namespace orlo::standin {

inline constexpr std::string_view kCartsScene = "carts";

Layer CartsLayer();

}  // namespace orlo::standin
