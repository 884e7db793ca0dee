#pragma once
// A few protocol-buffer writers, enough to make the fields an ONNX model file has: its graph's
// inputs and outputs, weights, nodes and metadata. Small networks made of them load in OpenCV.

#include <cstdint>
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

// ONNX element types.
inline constexpr int kFloat = 1, kInt64 = 7;

// ValueInfoProto of a tensor of `type` with the given dims (negative: an open "batch" dim).
inline std::string ValueInfo(const std::string& name, const std::vector<long>& dims, int type = kFloat) {
    std::string shape;
    for (long d : dims)
        shape += Field(1, d >= 0 ? IntField(1, static_cast<std::uint64_t>(d)) : Field(2, "batch"));
    const std::string tensor = IntField(1, static_cast<std::uint64_t>(type)) + Field(2, shape);
    return Field(1, name) + Field(2, Field(1, tensor));
}
// GraphProto.input (11) and .output (12).
inline std::string Input(const std::string& name, const std::vector<long>& dims, int type = kFloat) {
    return Field(11, ValueInfo(name, dims, type));
}
inline std::string Output(const std::string& name, const std::vector<long>& dims) {
    return Field(12, ValueInfo(name, dims));
}
inline std::string Initializer(const std::string& name) {
    return Field(5, IntField(1, 4) + IntField(2, 1) + Field(8, name) + Field(9, std::string(16, '\0')));
}
// GraphProto.node (1): NodeProto input 1, output 2, name 3, op_type 4.
inline std::string Node(const std::string& op, const std::string& in, const std::string& out) {
    return Field(1, Field(1, in) + Field(2, out) + Field(3, op + "_0") + Field(4, op));
}
// ModelProto: ir_version 1, producer 2, graph 7, opset_import 8 (version 2), metadata 14.
inline std::string Model(const std::string& graph,
                         const std::vector<std::pair<std::string, std::string>>& meta) {
    std::string m =
        IntField(1, 7) + Field(2, "pytorch") + Field(7, Field(2, "g") + graph) + Field(8, IntField(2, 13));
    for (const auto& [k, v] : meta) m += Field(14, Field(1, k) + Field(2, v));
    return m;
}

}  // namespace orlo::test::onnx
