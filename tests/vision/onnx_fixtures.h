#pragma once
// ONNX model files written byte by byte: a few protocol-buffer writers, enough for the fields a
// model file has, small networks that are no detector (for the loader's refusals) and one that
// passes every check of the loader but fails when it runs on a bright picture.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orlo::test::onnx {

inline std::string Varint(std::uint64_t v) {
    std::string out;
    do {
        std::uint8_t b = v & 0x7f;
        v >>= 7;
        out.push_back(static_cast<char>(v ? b | 0x80 : b));
    } while (v);
    return out;
}
inline std::string Field(int number, const std::string& payload) {
    return Varint(static_cast<std::uint64_t>(number) << 3 | 2) + Varint(payload.size()) + payload;
}
inline std::string IntField(int number, std::uint64_t v) {
    return Varint(static_cast<std::uint64_t>(number) << 3) + Varint(v);
}

inline constexpr int kFloat = 1, kInt64 = 7;

// ValueInfoProto of a tensor of the given element type and dims (negative: an open "batch"
// dim), as GraphProto field `field` (11 an input, 12 an output).
inline std::string Value(int field, const std::string& name, std::vector<long> dims, int type = kFloat) {
    std::string shape;
    for (long d : dims)
        shape += Field(1, d >= 0 ? IntField(1, static_cast<std::uint64_t>(d)) : Field(2, "batch"));
    const std::string tensor = IntField(1, static_cast<std::uint64_t>(type)) + Field(2, shape);
    return Field(field, Field(1, name) + Field(2, Field(1, tensor)));
}
inline std::string Input(const std::string& name, std::vector<long> dims, int type = kFloat) {
    return Value(11, name, std::move(dims), type);
}
inline std::string Output(const std::string& name, std::vector<long> dims = {}) {
    return Value(12, name, std::move(dims));
}
// A float initializer of four bytes' worth of zeros.
inline std::string Initializer(const std::string& name) {
    return Field(5, IntField(1, 4) + IntField(2, 1) + Field(8, name) + Field(9, std::string(16, '\0')));
}
// An int64 initializer holding `values` (a shape for Reshape).
inline std::string Int64Initializer(const std::string& name, const std::vector<long>& values) {
    std::string packed;
    for (long v : values) packed += Varint(static_cast<std::uint64_t>(v));
    return Field(5, IntField(1, values.size()) + IntField(2, kInt64) + Field(7, packed) + Field(8, name));
}
// A float initializer holding `values` (one dim: their count).
inline std::string FloatInitializer(const std::string& name, const std::vector<float>& values) {
    std::string raw(values.size() * sizeof(float), '\0');
    std::memcpy(raw.data(), values.data(), raw.size());  // little-endian, as ONNX stores them
    return Field(5, IntField(1, values.size()) + IntField(2, kFloat) + Field(8, name) + Field(9, raw));
}
inline std::string Node(const std::string& op, const std::vector<std::string>& inputs,
                        const std::string& output, const std::string& attributes = {}) {
    std::string n;
    for (const auto& in : inputs) n += Field(1, in);
    n += Field(2, output) + Field(3, op + "_0") + Field(4, op) + attributes;
    return Field(1, n);
}
inline std::string IntAttribute(const std::string& name, long v) {
    return Field(5, Field(1, name) + IntField(3, static_cast<std::uint64_t>(v)) + IntField(20, 2));
}
inline std::string IntsAttribute(const std::string& name, const std::vector<long>& values) {
    std::string a = Field(1, name);
    for (long v : values) a += IntField(8, static_cast<std::uint64_t>(v));
    return Field(5, a + IntField(20, 7));
}
inline std::string Model(const std::string& graph,
                         const std::vector<std::pair<std::string, std::string>>& meta = {}) {
    std::string m = IntField(1, 7) + Field(2, "pytorch") + Field(8, Field(1, "") + IntField(2, 12)) +
                    Field(7, Field(2, "g") + graph);
    for (const auto& [k, v] : meta) m += Field(14, Field(1, k) + Field(2, v));
    return m;
}
inline std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Networks that run but detect nothing: one node from the picture "images" to "output0".
inline std::string IdentityNet(std::vector<long> input, int type = kFloat) {
    return Model(Node("Identity", {"images"}, "output0") + Input("images", std::move(input), type) +
                 Output("output0"));
}
inline std::string FlattenNet(std::vector<long> input) {
    return Model(Node("Flatten", {"images"}, "output0", IntAttribute("axis", 1)) +
                 Input("images", std::move(input)) + Output("output0"));
}
inline std::string ReshapeNet(std::vector<long> input, const std::vector<long>& to) {
    return Model(Int64Initializer("shape", to) + Node("Reshape", {"images", "shape"}, "output0") +
                 Input("images", std::move(input)) + Output("output0"));
}

// A 32 x 32 "detector" whose forward pass fails in OpenCV on a bright picture. It gives
// [1, 63, 6], the candidate rows of a 32 x 32 input, so the loader takes it. MaxUnpool writes
// each value of the picture to the spot its index names in a plane of 32 x 32 = 1024 values, and
// the indices are the picture itself times 2000: the loader's grey 114 (0.447) names spot 894,
// black names spot 0 (and the network finds nothing), but any value from 131 (0.514) on names a
// spot past the plane, and OpenCV's MaxUnpool layer throws.
inline std::string FailsOnBrightPicturesNet() {
    return Model(FloatInitializer("gain", {2000.0f}) + Int64Initializer("starts", {0, 0}) +
                 Int64Initializer("ends", {21, 6}) + Int64Initializer("axes", {2, 3}) +
                 Int64Initializer("shape", {1, 63, 6}) + Node("Mul", {"images", "gain"}, "spots") +
                 Node("MaxUnpool", {"images", "spots"}, "spread",
                      IntsAttribute("kernel_shape", {1, 1}) + IntsAttribute("strides", {1, 1})) +
                 Node("Slice", {"spread", "starts", "ends", "axes"}, "rows") +
                 Node("Reshape", {"rows", "shape"}, "output0") + Input("images", {1, 3, 32, 32}) +
                 Output("output0", {1, 63, 6}));
}

}  // namespace orlo::test::onnx
