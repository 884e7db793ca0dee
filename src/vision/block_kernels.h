#pragma once
// The block kernels, written once over a vector's operations. `Ops` supplies the vector type
// V (Ops::kLanes 32-bit lanes) and load, set1, zero, bitAnd, bitOr, sub, cmpEq, cmpGt (32-bit
// lanes), subSat (unsigned bytes, saturating) and laneMask (the top bit of each lane).
//
// search_kernels.cpp instantiates them with SSE2 operations and search_kernels_avx2.cpp with
// AVX2 ones. This header includes nothing: the AVX2 file includes it inside its target region,
// so that everything defined here is compiled for that instruction set there and only there,
// and the anonymous namespace keeps each file's copies to itself.

namespace orlo::kernels {
namespace {

// Lanes that stay within their mismatch budget over probes 0 .. n − 1. `credit` starts as
// each lane's budget; every match (matchAt(k) is all ones in a matching lane) adds one. After
// k probes a lane has made k − matches mismatches, so it is alive while credit ≥ k. Lanes are
// checked after the first `firstStep` probes (most positions fail at the first), then every
// four, and the kernel stops as soon as none is alive.
template <class Ops, class MatchAt>
std::uint32_t Survivors(typename Ops::V credit, int n, int firstStep, MatchAt matchAt) {
    int k = 0, step = firstStep;
    while (k < n) {
        const int end = k + step < n ? k + step : n;
        for (; k < end; ++k) credit = Ops::sub(credit, matchAt(k));
        if (Ops::laneMask(Ops::cmpGt(credit, Ops::set1(k - 1))) == 0) return 0;
        step = 4;
    }
    return Ops::laneMask(Ops::cmpGt(credit, Ops::set1(n - 1)));
}

// All ones in the lanes where |a − b| ≤ limit in every byte (limit's top byte 0xFF).
template <class Ops>
typename Ops::V Within(typename Ops::V a, typename Ops::V b, typename Ops::V limit) {
    const typename Ops::V distance = Ops::bitOr(Ops::subSat(a, b), Ops::subSat(b, a));
    return Ops::cmpEq(Ops::subSat(distance, limit), Ops::zero());
}

template <class Ops>
std::uint32_t ExactBlock(const std::uint32_t* base, const std::int32_t* offs, const std::uint32_t* cols,
                         int n, int budget, std::uint32_t) {
    const typename Ops::V rgb = Ops::set1(kRgbMask);
    return Survivors<Ops>(Ops::set1(static_cast<std::uint32_t>(budget)), n, 1, [&](int k) {
        return Ops::cmpEq(Ops::bitAnd(Ops::load(base + offs[k]), rgb), Ops::set1(cols[k]));
    });
}

template <class Ops>
std::uint32_t TolerantBlock(const std::uint32_t* base, const std::int32_t* offs, const std::uint32_t* cols,
                            int n, int budget, std::uint32_t deltaWord) {
    const typename Ops::V limit = Ops::set1(deltaWord | 0xFF000000u);  // the top byte never counts
    return Survivors<Ops>(Ops::set1(static_cast<std::uint32_t>(budget)), n, 1, [&](int k) {
        return Within<Ops>(Ops::load(base + offs[k]), Ops::set1(cols[k]), limit);
    });
}

// Per-lane budgets (a negative one takes the lane out before the first probe).
template <class Ops>
std::uint32_t ExactBudgetsBlock(const std::uint32_t* base, const std::int32_t* offs,
                                const std::uint32_t* cols, int n, const std::int32_t* budgets) {
    const typename Ops::V credit = Ops::load(reinterpret_cast<const std::uint32_t*>(budgets));
    if (Ops::laneMask(Ops::cmpGt(credit, Ops::set1(0xFFFFFFFFu))) == 0) return 0;
    const typename Ops::V rgb = Ops::set1(kRgbMask);
    return Survivors<Ops>(credit, n, 4, [&](int k) {
        return Ops::cmpEq(Ops::bitAnd(Ops::load(base + offs[k]), rgb), Ops::set1(cols[k]));
    });
}

// A probe fails for a lane when its range [lo, hi] misses the lane's [min, max] in a channel.
template <class Ops>
std::uint32_t TolerantPairsBlock(const std::uint32_t* minBase, const std::uint32_t* maxBase,
                                 const std::int32_t* offs, const std::uint32_t* lo, const std::uint32_t* hi,
                                 int n, int budget) {
    return Survivors<Ops>(Ops::set1(static_cast<std::uint32_t>(budget)), n, 1, [&](int k) {
        const typename Ops::V below = Ops::subSat(Ops::set1(lo[k]), Ops::load(maxBase + offs[k]));
        const typename Ops::V above = Ops::subSat(Ops::load(minBase + offs[k]), Ops::set1(hi[k]));
        return Ops::cmpEq(Ops::bitOr(below, above), Ops::zero());
    });
}

template <class Ops>
BlockKernels MakeBlockKernels(bool withPairs) {
    return {Ops::kLanes, ExactBlock<Ops>, TolerantBlock<Ops>, ExactBudgetsBlock<Ops>,
            withPairs ? TolerantPairsBlock<Ops> : nullptr};
}

}  // namespace
}  // namespace orlo::kernels
