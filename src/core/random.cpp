#include "orlo/core/random.h"

#include <cstdlib>

namespace orlo {

void Rng::reseed(std::int64_t tick) {
    gen_.seed(static_cast<std::uint32_t>(tick + counter_));
    counter_ += 100 + ((tick + counter_) % 256 + 256) % 256;
}

int Rng::between(int lo, int hi) {
    if (hi <= lo) return lo;
    // The generator's value is read as a signed 32-bit number; its magnitude modulo the
    // width of the range is the offset from lo.
    const auto r = static_cast<std::int32_t>(gen_());
    const std::int64_t magnitude = r < 0 ? -static_cast<std::int64_t>(r) : r;
    return lo + static_cast<int>(magnitude % (static_cast<std::int64_t>(hi) - lo + 1));
}

}  // namespace orlo
