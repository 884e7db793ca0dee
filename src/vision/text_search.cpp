#include "orlo/vision/text_search.h"

#include <algorithm>
#include <bit>
#include <climits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORLO_X86 1
#endif

namespace orlo {
namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseRgb(std::string_view s, std::uint32_t& out) {
    if (s.size() != 6) return false;
    out = 0;
    for (char c : s) {
        const int v = Hex(c);
        if (v < 0) return false;
        out = out << 4 | static_cast<std::uint32_t>(v);
    }
    return true;
}

bool NearColour(std::uint32_t px, const TextColour& c) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((px >> shift) & 0xFF) - static_cast<int>((c.colour >> shift) & 0xFF);
        if ((d < 0 ? -d : d) > static_cast<int>((c.deviation >> shift) & 0xFF)) return false;
    }
    return true;
}

// Cells of glyph `g` at mask position (x, y) that disagree with the mask; stops counting
// once past `limit`.
int Disagreements(const BitMask& m, const Glyph& g, int x, int y, int limit) {
    int d = 0;
    const int word0 = x >> 6, sh = x & 63;
    for (int r = 0; r < g.height; ++r) {
        const std::uint64_t* mrow = m.row(y + r) + word0;
        const std::uint64_t* grow = g.bits.data() + static_cast<std::size_t>(r) * g.words;
        for (int wi = 0; wi < g.words; ++wi) {
            std::uint64_t v = mrow[wi] >> sh;
            if (sh) v |= mrow[wi + 1] << (64 - sh);
            std::uint64_t diff = v ^ grow[wi];
            const int remaining = g.width - wi * 64;
            if (remaining < 64) diff &= (std::uint64_t{1} << remaining) - 1;
            d += std::popcount(diff);
        }
        if (d > limit) return d;
    }
    return d;
}

int NextSetBit(const std::uint64_t* row, int words, int from) {
    int w = from >> 6;
    if (w >= words) return INT_MAX;
    std::uint64_t v = row[w] & (~std::uint64_t{0} << (from & 63));
    while (!v) {
        if (++w >= words) return INT_MAX;
        v = row[w];
    }
    return w * 64 + std::countr_zero(v);
}

std::vector<std::string_view> SplitUtf8(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        len = std::min(len, s.size() - i);
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace

std::optional<std::vector<TextColour>> ParseTextColours(std::string_view text) {
    std::vector<TextColour> out;
    for (;;) {
        const auto bar = text.find('|');
        const std::string_view part = text.substr(0, bar);
        TextColour c;
        if (part.size() != 13 || part[6] != '-' || !ParseRgb(part.substr(0, 6), c.colour) ||
            !ParseRgb(part.substr(7), c.deviation))
            return std::nullopt;
        out.push_back(c);
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    return out;
}

namespace {

// The colour list without repeats, exact colours (deviation 0) apart: they need only a compare.
struct PreparedColours {
    std::vector<std::uint32_t> exact;
    std::vector<TextColour> tolerant;
};

PreparedColours Prepare(std::span<const TextColour> colours) {
    PreparedColours p;
    for (const auto& c : colours) {
        const TextColour t{c.colour & 0x00FFFFFFu, c.deviation & 0x00FFFFFFu};
        if (t.deviation == 0) {
            if (std::find(p.exact.begin(), p.exact.end(), t.colour) == p.exact.end())
                p.exact.push_back(t.colour);
        } else if (std::find_if(p.tolerant.begin(), p.tolerant.end(), [&](const TextColour& o) {
                       return o.colour == t.colour && o.deviation == t.deviation;
                   }) == p.tolerant.end()) {
            p.tolerant.push_back(t);
        }
    }
    return p;
}

bool Foreground(std::uint32_t px, const PreparedColours& p) {
    for (auto c : p.exact)
        if ((px & 0x00FFFFFFu) == c) return true;
    for (const auto& c : p.tolerant)
        if (NearColour(px, c)) return true;
    return false;
}

#ifdef ORLO_X86
// Sets the bits of pixels [x, w) of one row; returns the first pixel left for the scalar tail.
__attribute__((target("avx2"))) int BinarizeRowAvx2(const std::uint32_t* src, int w, const PreparedColours& p,
                                                    std::uint64_t* dst) {
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i v =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x)), rgb);
        __m256i any = zero;
        for (auto c : p.exact)
            any = _mm256_or_si256(any, _mm256_cmpeq_epi32(v, _mm256_set1_epi32(static_cast<int>(c))));
        for (const auto& c : p.tolerant) {
            const __m256i col = _mm256_set1_epi32(static_cast<int>(c.colour));
            const __m256i dev = _mm256_set1_epi32(static_cast<int>(c.deviation | 0xFF000000u));
            const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(v, col), _mm256_subs_epu8(col, v));
            any = _mm256_or_si256(any, _mm256_cmpeq_epi32(_mm256_subs_epu8(diff, dev), zero));
        }
        const auto bits = static_cast<std::uint64_t>(_mm256_movemask_ps(_mm256_castsi256_ps(any)));
        dst[x >> 6] |= bits << (x & 63);
    }
    return x;
}

int BinarizeRowSse2(const std::uint32_t* src, int w, const PreparedColours& p, std::uint64_t* dst) {
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)), rgb);
        __m128i any = zero;
        for (auto c : p.exact)
            any = _mm_or_si128(any, _mm_cmpeq_epi32(v, _mm_set1_epi32(static_cast<int>(c))));
        for (const auto& c : p.tolerant) {
            const __m128i col = _mm_set1_epi32(static_cast<int>(c.colour));
            const __m128i dev = _mm_set1_epi32(static_cast<int>(c.deviation | 0xFF000000u));
            const __m128i diff = _mm_or_si128(_mm_subs_epu8(v, col), _mm_subs_epu8(col, v));
            any = _mm_or_si128(any, _mm_cmpeq_epi32(_mm_subs_epu8(diff, dev), zero));
        }
        const auto bits = static_cast<std::uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(any)));
        dst[x >> 6] |= bits << (x & 63);
    }
    return x;
}

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace

void Binarize(const Image& screen, int x0, int y0, int w, int h, std::span<const TextColour> colours,
              BitMask& out) {
    out.width = std::max(w, 0);
    out.height = std::max(h, 0);
    out.words = (out.width + 63) / 64 + 2;
    out.bits.assign(static_cast<std::size_t>(out.words) * out.height, 0);
    const PreparedColours p = Prepare(colours);
    for (int y = 0; y < out.height; ++y) {
        const std::uint32_t* src = screen.row(y0 + y) + x0;
        std::uint64_t* dst = out.bits.data() + static_cast<std::size_t>(y) * out.words;
        int x = 0;
#ifdef ORLO_X86
        x = HasAvx2() ? BinarizeRowAvx2(src, out.width, p, dst) : BinarizeRowSse2(src, out.width, p, dst);
#endif
        for (; x < out.width; ++x)
            if (Foreground(src[x], p)) dst[x >> 6] |= std::uint64_t{1} << (x & 63);
    }
}

std::optional<Glyph> GlyphFromRegion(const Image& screen, SearchRect rect,
                                     std::span<const TextColour> colours, std::string name) {
    const int x0 = std::max(rect.x1, 0), y0 = std::max(rect.y1, 0);
    const int x1 = std::min(rect.x2, screen.width - 1), y1 = std::min(rect.y2, screen.height - 1);
    if (x0 > x1 || y0 > y1) return std::nullopt;
    BitMask m;
    Binarize(screen, x0, y0, x1 - x0 + 1, y1 - y0 + 1, colours, m);
    int bx0 = INT_MAX, by0 = INT_MAX, bx1 = -1, by1 = -1;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.at(x, y)) {
                bx0 = std::min(bx0, x);
                bx1 = std::max(bx1, x);
                by0 = std::min(by0, y);
                by1 = std::max(by1, y);
            }
    if (bx1 < 0) return std::nullopt;
    Glyph g;
    g.name = std::move(name);
    g.resize(bx1 - bx0 + 1, by1 - by0 + 1);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (m.at(bx0 + x, by0 + y)) {
                g.set(x, y);
                ++g.foreground;
            }
    return g;
}

// Row y of the result is the OR of mask rows y .. y + height − 1 (a match of a glyph of that
// height with foreground needs a bit there), built by doubling and kept for the call.
const std::uint64_t* TextSearch::orRows(int height) {
    for (std::size_t i = 0; i < orUsed_; ++i)
        if (orCache_[i].first == height) return orCache_[i].second.data();
    const BitMask& m = mask_;
    const std::size_t words = static_cast<std::size_t>(m.words);
    orCur_.assign(m.bits.begin(), m.bits.end());
    orNext_.resize(m.bits.size());
    int span = 1;
    while (span * 2 <= height) {
        for (int y = 0; y + 2 * span <= m.height; ++y)
            for (std::size_t w = 0; w < words; ++w)
                orNext_[y * words + w] = orCur_[y * words + w] | orCur_[(y + span) * words + w];
        orCur_.swap(orNext_);
        span *= 2;
    }
    if (orUsed_ == orCache_.size()) orCache_.emplace_back();
    auto& [h, rows] = orCache_[orUsed_++];
    h = height;
    rows.assign(m.bits.size(), 0);
    for (int y = 0; y + height <= m.height; ++y)
        for (std::size_t w = 0; w < words; ++w)
            rows[y * words + w] = orCur_[y * words + w] | orCur_[(y + height - span) * words + w];
    return rows.data();
}

// The element's characters: one (a whole entry) or several (a run), each with its variants;
// none when the dictionary lacks one of them.
TextSearch::GlyphRun TextSearch::lookUpRun(std::string_view element, const Dictionary& dict) {
    GlyphRun chars;
    if (element.empty()) return chars;
    if (const auto& whole = dict.lookup(element); !whole.empty()) {
        chars.push_back(&whole);
        return chars;
    }
    for (auto ch : SplitUtf8(element)) {
        const auto& v = dict.lookup(ch);
        if (v.empty()) return {};
        chars.push_back(&v);
    }
    return chars;
}

// Whether the run goes on from its first glyph `g`, matched at (x, y): each next character
// (its best variant) within the gap after the previous one and the run's line band.
bool TextSearch::extendsRun(const GlyphRun& chars, const Glyph& g, int x, int y, double sim,
                            int tallest) const {
    const BitMask& m = mask_;
    const int slackY = std::max(2, tallest / 4), gapX = std::max(2, tallest / 2);
    const int centre2 = 2 * y + g.height;
    int right = x + g.width;
    for (std::size_t i = 1; i < chars.size(); ++i) {
        int bestD = INT_MAX, bestRight = 0;
        for (const Glyph* v : *chars[i]) {
            const int budget = v->width * v->height - RequiredMatches(sim, v->width * v->height);
            if (budget < 0) continue;
            const int top = std::max(0, (centre2 - tallest + 1) / 2 - slackY);
            const int bottom = std::min(m.height - v->height, (centre2 + tallest) / 2 + slackY - v->height);
            const int left = std::max(0, right - 1);
            const int far = std::min(m.width - v->width, right + gapX);
            for (int nx = left; nx <= far; ++nx)
                for (int ny = top; ny <= bottom; ++ny) {
                    const int d = Disagreements(m, *v, nx, ny, std::min(budget, bestD - 1));
                    if (d <= budget && d < bestD) {
                        bestD = d;
                        bestRight = nx + v->width;
                    }
                }
        }
        if (bestD == INT_MAX) return false;
        right = bestRight;
    }
    return true;
}

// Fills hits_ with the matches of the first character's variants in mask row y, by x. A
// variant whose foreground exceeds its budget is tried only where the rows it covers have
// foreground within its width.
void TextSearch::firstHitsInRow(const std::vector<const Glyph*>& variants, int y) {
    const BitMask& m = mask_;
    hits_.clear();
    for (std::size_t vi = 0; vi < variants.size(); ++vi) {
        const Glyph& g = *variants[vi];
        if (y + g.height > m.height || g.width > m.width) continue;
        const int budget = firstBudgets_[vi];
        if (budget < 0) continue;
        const std::uint64_t* orRow =
            g.foreground > budget ? orRows(g.height) + static_cast<std::size_t>(y) * m.words : nullptr;
        const int xmax = m.width - g.width;
        for (int x = 0; x <= xmax;) {
            if (orRow) {
                const int b = NextSetBit(orRow, m.words, x);
                if (b > xmax + g.width - 1) break;
                if (b >= x + g.width) {
                    x = b - g.width + 1;
                    continue;
                }
            }
            if (Disagreements(m, g, x, y, budget) <= budget) hits_.push_back({x, static_cast<int>(vi)});
            ++x;
        }
    }
    std::sort(hits_.begin(), hits_.end());
}

bool TextSearch::findRun(const GlyphRun& chars, double sim, int& outX, int& outY) {
    int tallest = 0;
    for (auto* variants : chars)
        for (const Glyph* g : *variants) tallest = std::max(tallest, g->height);
    const auto& first = *chars[0];
    firstBudgets_.clear();
    for (const Glyph* g : first)
        firstBudgets_.push_back(g->width * g->height - RequiredMatches(sim, g->width * g->height));
    for (int y = 0; y < mask_.height; ++y) {
        firstHitsInRow(first, y);
        for (const FirstHit& h : hits_)
            if (chars.size() == 1 || extendsRun(chars, *first[h.variant], h.x, y, sim, tallest)) {
                outX = h.x;
                outY = y;
                return true;
            }
    }
    return false;
}

std::optional<SearchHit> TextSearch::find(const Image& screen, SearchRect rect, std::string_view text,
                                          std::span<const TextColour> colours, double sim,
                                          const Dictionary& dict) {
    const int x0 = std::max(rect.x1, 0), y0 = std::max(rect.y1, 0);
    const int x1 = std::min(rect.x2, screen.width - 1), y1 = std::min(rect.y2, screen.height - 1);
    if (x0 > x1 || y0 > y1 || colours.empty()) return std::nullopt;
    bool binarized = false;
    for (int index = 0;; ++index) {
        const auto bar = text.find('|');
        const GlyphRun chars = lookUpRun(text.substr(0, bar), dict);
        if (!chars.empty()) {
            if (!binarized) {  // once, for the first element the dictionary knows
                Binarize(screen, x0, y0, x1 - x0 + 1, y1 - y0 + 1, colours, mask_);
                orUsed_ = 0;
                binarized = true;
            }
            int x = 0, y = 0;
            if (findRun(chars, sim, x, y)) return SearchHit{index, x0 + x, y0 + y};
        }
        if (bar == std::string_view::npos) return std::nullopt;
        text.remove_prefix(bar + 1);
    }
}

}  // namespace orlo
