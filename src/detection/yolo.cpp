// The parts of YOLOv5 detection that need no OpenCV: letterbox geometry, decoding the
// output rows, per-class suppression, the model file's facts and the result text.

#include "orlo/detection/yolo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

namespace orlo {

Letterbox LetterboxFor(int srcW, int srcH, int dstW, int dstH, double maxScale) {
    Letterbox lb;
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return lb;
    lb.scale = std::min(static_cast<double>(dstW) / srcW, static_cast<double>(dstH) / srcH);
    if (maxScale > 0) lb.scale = std::min(lb.scale, maxScale);
    lb.scaledW = std::clamp(static_cast<int>(std::lround(srcW * lb.scale)), 1, dstW);
    lb.scaledH = std::clamp(static_cast<int>(std::lround(srcH * lb.scale)), 1, dstH);
    // The bars are split evenly, the odd pixel going right / below (as YOLOv5 pads).
    lb.padX = static_cast<int>(std::lround((dstW - lb.scaledW) / 2.0 - 0.1));
    lb.padY = static_cast<int>(std::lround((dstH - lb.scaledH) / 2.0 - 0.1));
    return lb;
}

float BoxIou(const Detection& a, const Detection& b) {
    const float iw = std::min(a.x2, b.x2) - std::max(a.x1, b.x1);
    const float ih = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
    if (iw <= 0 || ih <= 0) return 0;
    const float inter = iw * ih;
    const float uni = (a.x2 - a.x1) * (a.y2 - a.y1) + (b.x2 - b.x1) * (b.y2 - b.y1) - inter;
    return uni > 0 ? inter / uni : 0;
}

std::vector<std::size_t> SuppressOverlaps(const std::vector<Detection>& candidates, float iou) {
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return candidates[a].confidence > candidates[b].confidence;
    });
    std::vector<std::size_t> kept;
    for (std::size_t i : order) {
        const Detection& c = candidates[i];
        const bool covered = std::any_of(kept.begin(), kept.end(), [&](std::size_t k) {
            return candidates[k].classId == c.classId && BoxIou(candidates[k], c) > iou;
        });
        if (!covered) kept.push_back(i);
    }
    return kept;
}

std::vector<Detection> DecodeYolo(const float* data, int rows, int cols, const Letterbox& box, int srcW,
                                  int srcH, float confidence, float iou, int maxDetections) {
    std::vector<Detection> candidates;
    if (!data || rows <= 0 || cols < 6 || box.scale <= 0) return candidates;
    const int classes = cols - 5;
    for (int r = 0; r < rows; ++r) {
        const float* row = data + static_cast<std::size_t>(r) * cols;
        const float objectness = row[4];
        if (!(objectness > confidence)) continue;  // also drops NaN
        int best = 0;
        for (int c = 1; c < classes; ++c)
            if (row[5 + c] > row[5 + best]) best = c;
        const float conf = objectness * row[5 + best];
        if (!(conf > confidence)) continue;
        const float cx = row[0], cy = row[1], w = row[2], h = row[3];
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(w) || !std::isfinite(h) || w <= 0 ||
            h <= 0)
            continue;
        Detection d;
        d.classId = best;
        d.confidence = conf;
        const auto toX = [&](float x) {
            return std::clamp(static_cast<float>((x - box.padX) / box.scale), 0.0f, static_cast<float>(srcW));
        };
        const auto toY = [&](float y) {
            return std::clamp(static_cast<float>((y - box.padY) / box.scale), 0.0f, static_cast<float>(srcH));
        };
        d.x1 = toX(cx - w / 2);
        d.x2 = toX(cx + w / 2);
        d.y1 = toY(cy - h / 2);
        d.y2 = toY(cy + h / 2);
        if (d.x2 <= d.x1 || d.y2 <= d.y1) continue;  // wholly on the grey bars
        candidates.push_back(d);
    }
    std::vector<Detection> out;
    for (std::size_t i : SuppressOverlaps(candidates, iou)) {
        if (static_cast<int>(out.size()) >= maxDetections) break;
        out.push_back(candidates[i]);
    }
    return out;
}

// ---------------------------------------------------------------- the model file
namespace {

// A minimal protocol-buffer reader: enough to walk an ONNX model's fields without loading it.
class Wire {
public:
    explicit Wire(std::span<const std::uint8_t> bytes)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool done() const { return p_ >= end_ || bad_; }
    bool bad() const { return bad_; }

    // The next field: number and wire type; length-delimited payloads and varints read after.
    bool next(std::uint32_t& field, int& type) {
        std::uint64_t key;
        if (!varint(key)) return false;
        field = static_cast<std::uint32_t>(key >> 3);
        type = static_cast<int>(key & 7);
        return field != 0;
    }
    bool varint(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ >= end_) return fail();
            const std::uint8_t b = *p_++;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return fail();
    }
    bool bytes(std::span<const std::uint8_t>& out) {
        std::uint64_t n;
        if (!varint(n) || n > static_cast<std::uint64_t>(end_ - p_)) return fail();
        out = {p_, static_cast<std::size_t>(n)};
        p_ += n;
        return true;
    }
    bool skip(int type) {
        std::uint64_t v;
        std::span<const std::uint8_t> s;
        switch (type) {
            case 0:
                return varint(v);
            case 1:
                return advance(8);
            case 2:
                return bytes(s);
            case 5:
                return advance(4);
            default:
                return fail();
        }
    }

private:
    bool advance(std::size_t n) {
        if (n > static_cast<std::size_t>(end_ - p_)) return fail();
        p_ += n;
        return true;
    }
    bool fail() {
        bad_ = true;
        return false;
    }
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool bad_ = false;
};

std::string Text(std::span<const std::uint8_t> s) {
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

// Calls visit(payload) for each length-delimited field `number` of a message, skipping the
// other fields; false when a field cannot be read or visit says false. A damaged key ends the
// walk quietly, as the model's own loops do.
template <class Visit>
bool EachField(std::span<const std::uint8_t> message, std::uint32_t number, Visit visit) {
    Wire w(message);
    std::uint32_t f;
    int t;
    while (!w.done() && w.next(f, t)) {
        if (f != number || t != 2) {
            if (!w.skip(t)) return false;
            continue;
        }
        std::span<const std::uint8_t> payload;
        if (!w.bytes(payload) || !visit(payload)) return false;
    }
    return true;
}

// TensorShapeProto.Dimension.dim_value (1); 0 when the dimension has none.
std::optional<std::int64_t> DimValue(std::span<const std::uint8_t> dim) {
    std::int64_t value = 0;
    Wire w(dim);
    std::uint32_t f;
    int t;
    while (!w.done() && w.next(f, t)) {
        std::uint64_t v;
        if (f == 1 && t == 0) {
            if (!w.varint(v)) return std::nullopt;
            value = static_cast<std::int64_t>(v);
        } else if (!w.skip(t)) {
            return std::nullopt;
        }
    }
    return value;
}

// ModelProto.graph = 7, .metadata_props = 14 (key 1, value 2); GraphProto.initializer = 5
// (TensorProto.name = 8), .input = 11 (ValueInfoProto: name 1, type 2 → TypeProto.tensor_type
// 1 → shape 2 → dim 1 → dim_value 1).
struct Input {
    std::string name;
    int elemType = 0;                // TensorProto.DataType: 1 float, 10 float16, 7 int64, ...
    std::vector<std::int64_t> dims;  // 0 for an open dimension
};

// TypeProto.Tensor: elem_type (1), shape (2).
bool ReadTensorType(std::span<const std::uint8_t> tensor, Input& in) {
    Wire w(tensor);
    std::uint32_t f;
    int t;
    while (!w.done() && w.next(f, t)) {
        std::uint64_t v;
        std::span<const std::uint8_t> shape;
        if (f == 1 && t == 0) {
            if (!w.varint(v)) return false;
            in.elemType = static_cast<int>(std::min<std::uint64_t>(v, 1 << 20));
        } else if (f == 2 && t == 2) {
            if (!w.bytes(shape)) return false;
            const bool read = EachField(shape, 1, [&](std::span<const std::uint8_t> dim) {
                const auto value = DimValue(dim);
                if (!value) return false;
                in.dims.push_back(*value > 0 ? *value : 0);
                return in.dims.size() <= 64;
            });
            if (!read) return false;
        } else if (!w.skip(t)) {
            return false;
        }
    }
    return !w.bad();
}

std::optional<Input> ReadInput(std::span<const std::uint8_t> bytes) {
    Input in;
    Wire w(bytes);
    std::uint32_t f;
    int t;
    while (!w.done() && w.next(f, t)) {
        std::span<const std::uint8_t> s;
        if (f == 1 && t == 2) {
            if (!w.bytes(s)) return std::nullopt;
            in.name = Text(s);
        } else if (f == 2 && t == 2) {
            if (!w.bytes(s)) return std::nullopt;
            if (!EachField(s, 1,
                           [&](std::span<const std::uint8_t> tensor) { return ReadTensorType(tensor, in); }))
                return std::nullopt;
        } else if (!w.skip(t)) {
            return std::nullopt;
        }
    }
    if (w.bad()) return std::nullopt;
    return in;
}

}  // namespace

bool ReadModelFacts(std::span<const std::uint8_t> onnx, ModelFacts& facts, std::string& error) {
    facts = {};
    Wire model(onnx);
    std::uint32_t f;
    int t;
    bool sawGraph = false;
    std::vector<Input> inputs;
    std::set<std::string> initializers;
    while (!model.done() && model.next(f, t)) {
        std::span<const std::uint8_t> s;
        if (f == 7 && t == 2) {
            if (!model.bytes(s)) break;
            sawGraph = true;
            Wire graph(s);
            while (!graph.done() && graph.next(f, t)) {
                std::span<const std::uint8_t> item;
                if ((f == 11 || f == 5) && t == 2) {
                    if (!graph.bytes(item)) break;
                    if (f == 11) {
                        if (auto in = ReadInput(item)) inputs.push_back(std::move(*in));
                        continue;
                    }
                    Wire tensor(item);
                    while (!tensor.done() && tensor.next(f, t)) {
                        std::span<const std::uint8_t> name;
                        if (f == 8 && t == 2) {
                            if (tensor.bytes(name)) initializers.insert(Text(name));
                        } else if (!tensor.skip(t)) {
                            break;
                        }
                    }
                } else if (!graph.skip(t)) {
                    break;
                }
            }
            if (graph.bad()) {
                error = "the model's graph is damaged";
                return false;
            }
        } else if (f == 14 && t == 2) {
            if (!model.bytes(s)) break;
            Wire entry(s);
            std::string key, value;
            while (!entry.done() && entry.next(f, t)) {
                std::span<const std::uint8_t> v;
                if ((f == 1 || f == 2) && t == 2 && entry.bytes(v))
                    (f == 1 ? key : value) = Text(v);
                else if (!entry.skip(t))
                    break;
            }
            if (key == "names") facts.names = ParseClassNames(value);
            if (key == "stride") facts.stride = std::atoi(value.c_str());
        } else if (!model.skip(t)) {
            break;
        }
    }
    if (model.bad() || !sawGraph) {
        error = "not an ONNX model";
        return false;
    }
    std::vector<const Input*> pictures;
    for (const Input& in : inputs)
        if (!initializers.count(in.name))
            pictures.push_back(&in);  // older exports list weights as inputs too
    if (pictures.size() != 1) {
        error = pictures.empty() ? "the model takes no input"
                                 : "the model takes " + std::to_string(pictures.size()) +
                                       " inputs; a detector takes one picture";
        return false;
    }
    const Input& in = *pictures.front();
    const auto shape = [&] {
        std::string text = "[";
        for (std::size_t i = 0; i < in.dims.size(); ++i)
            text += (i ? ", " : "") + (in.dims[i] ? std::to_string(in.dims[i]) : std::string("?"));
        return text + "]";
    };
    if (in.elemType != 1 && in.elemType != 10) {
        error = "the model's input '" + in.name + "' is no float tensor (type " +
                std::to_string(in.elemType) + "); a detector takes a picture";
        return false;
    }
    if (in.dims.size() != 4 || in.dims[0] > 1 || in.dims[1] != 3) {
        error = "the model's input '" + in.name + "' is " + shape() +
                ", not one picture of three channels [1, 3, height, width]";
        return false;
    }
    for (const std::int64_t side : {in.dims[2], in.dims[3]}) {
        if (side == 0) continue;  // open: the detector chooses
        if (side > kMaxModelInputSide) {
            error = "the model's input " + shape() + " is larger than a detector's " +
                    std::to_string(kMaxModelInputSide) + " x " + std::to_string(kMaxModelInputSide);
            return false;
        }
        if (side < kMinModelInputSide || side % 32 != 0) {
            error = "the model's input " + shape() + " has a side that is no multiple of 32 from " +
                    std::to_string(kMinModelInputSide) + " to " + std::to_string(kMaxModelInputSide);
            return false;
        }
    }
    facts.inputH = static_cast<int>(in.dims[2]);
    facts.inputW = static_cast<int>(in.dims[3]);
    return true;
}

bool IsYoloRowCount(long long rows, int inputW, int inputH) {
    if (inputW <= 0 || inputH <= 0 || rows <= 0) return false;
    long long cells = 0;
    for (const int stride : {8, 16, 32, 64}) {
        if (inputW % stride || inputH % stride) break;
        cells += static_cast<long long>(inputW / stride) * (inputH / stride);
        if (stride >= 32 && rows == 3 * cells) return true;
    }
    return false;
}

std::vector<std::string> ParseClassNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t i = 0;
    long key = -1;
    bool haveKey = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            long v = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 100000)
                v = v * 10 + (text[i++] - '0');
            key = v;
            haveKey = true;
            continue;
        }
        if (c == '\'' || c == '"') {
            std::string name;
            ++i;
            while (i < text.size() && text[i] != c) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                name += text[i++];
            }
            ++i;
            const std::size_t at = haveKey ? static_cast<std::size_t>(key) : names.size();
            if (at < 100000) {
                if (names.size() <= at) names.resize(at + 1);
                names[at] = std::move(name);
            }
            haveKey = false;
            continue;
        }
        if (c == ',') haveKey = false;
        ++i;
    }
    return names;
}

std::string FormatDetections(const std::vector<Detection>& detections,
                             const std::vector<std::string>& names) {
    std::string out;
    for (const Detection& d : detections) {
        if (!out.empty()) out += '|';
        std::string name =
            d.classId >= 0 && static_cast<std::size_t>(d.classId) < names.size() && !names[d.classId].empty()
                ? names[d.classId]
                : std::to_string(d.classId);
        std::replace(name.begin(), name.end(), ',', '_');
        std::replace(name.begin(), name.end(), '|', '_');
        char buf[96];
        std::snprintf(buf, sizeof buf, ",%.3f,%ld,%ld,%ld,%ld", d.confidence, std::lround(d.x1),
                      std::lround(d.y1), std::lround(d.x2), std::lround(d.y2));
        out += name;
        out += buf;
    }
    return out;
}

}  // namespace orlo
