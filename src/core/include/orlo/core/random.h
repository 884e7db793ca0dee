#pragma once
// The per-thread random generator. Helpers reseed it from the tick count plus a running
// counter before drawing, so two reseeds within one tick still differ.

#include <cstdint>
#include <random>

namespace orlo {

class Rng {
public:
    explicit Rng(std::int64_t counter = 0) : counter_(counter) {}

    // Seed with tick + counter, then grow the counter by 100 + ((tick + counter) mod 256).
    void reseed(std::int64_t tick);

    // A whole number in [lo, hi]: lo + (|r| mod (hi - lo + 1)).
    int between(int lo, int hi);

private:
    std::mt19937 gen_{5489u};
    std::int64_t counter_;
};

}  // namespace orlo
