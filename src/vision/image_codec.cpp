#include "orlo/vision/image_codec.h"

#include "orlo/base/file_read.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

namespace orlo {
namespace {

std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}
std::int32_t I32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(U32(b, at));
}

// One channel of a BI_BITFIELDS pixel: where it sits and how to widen it to 8 bits.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    bool set(std::uint32_t m) {
        mask = m;
        if (m == 0) return false;
        shift = std::countr_zero(m);
        const std::uint32_t bits = m >> shift;
        if ((bits & (bits + 1)) != 0) return false;  // not contiguous
        max = bits;
        return true;
    }
    std::uint32_t get(std::uint32_t px) const {
        const std::uint32_t v = (px & mask) >> shift;
        return max == 255 ? v
                          : static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
    }
};

// What DecodeBmp reads from the file and DIB headers.
struct BmpHeader {
    std::uint64_t offBits = 0;  // where the pixel data starts
    std::uint32_t dibSize = 0;
    std::int64_t width = 0, height = 0;
    bool topDown = false;  // the file's rows run top-down (a negative height in the file)
    std::uint32_t planes = 0, bpp = 0, compression = 0;
};

bool ReadBmpHeader(std::span<const std::uint8_t> b, BmpHeader& h, std::string& error) {
    if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    h.offBits = U32(b, 10);
    h.dibSize = U32(b, 14);
    if (h.dibSize == 12) {
        h.width = static_cast<std::int16_t>(U16(b, 18));
        h.height = static_cast<std::int16_t>(U16(b, 20));
        h.planes = U16(b, 22);
        h.bpp = U16(b, 24);
    } else if (h.dibSize == 40 || h.dibSize == 52 || h.dibSize == 56 || h.dibSize == 64 || h.dibSize == 108 ||
               h.dibSize == 124) {
        if (b.size() < 14 + static_cast<std::size_t>(h.dibSize)) {
            error = "truncated BMP header";
            return false;
        }
        h.width = I32(b, 18);
        h.height = I32(b, 22);
        h.planes = U16(b, 26);
        h.bpp = U16(b, 28);
        h.compression = U32(b, 30);
    } else {
        error = "unsupported BMP header size " + std::to_string(h.dibSize);
        return false;
    }
    h.topDown = h.height < 0;
    if (h.topDown) h.height = -h.height;
    return true;
}

// Planes, bit depth and size within what Orlo decodes.
bool CheckBmpFormat(const BmpHeader& h, std::string& error) {
    if (h.planes != 1) {
        error = "corrupt BMP header (planes)";
        return false;
    }
    if (h.bpp != 24 && h.bpp != 32) {
        error = "unsupported BMP bit depth " + std::to_string(h.bpp) + " (24 or 32 needed)";
        return false;
    }
    if (h.width <= 0 || h.height <= 0 || h.width > kMaxImageSide || h.height > kMaxImageSide ||
        h.width * h.height > kMaxImagePixels) {
        error = "corrupt or oversized BMP dimensions";
        return false;
    }
    return true;
}

// The red, green and blue fields of a pixel: the usual ones, or a 32-bit BI_BITFIELDS file's
// own masks. `custom` tells whether they differ from the usual ones.
bool ReadBmpFields(std::span<const std::uint8_t> b, const BmpHeader& h, Field (&fields)[3], bool& custom,
                   std::string& error) {
    fields[0].set(0x00FF0000u);
    fields[1].set(0x0000FF00u);
    fields[2].set(0x000000FFu);
    custom = false;
    if (h.compression == 3 && h.bpp == 32) {  // BI_BITFIELDS
        const std::size_t at = 14 + 40;       // masks follow the 40-byte part of the header
        if (b.size() < at + 12) {
            error = "truncated BMP colour masks";
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            if (!fields[i].set(U32(b, at + 4 * i))) {
                error = "unsupported BMP colour masks";
                return false;
            }
        }
        custom =
            fields[0].mask != 0x00FF0000u || fields[1].mask != 0x0000FF00u || fields[2].mask != 0x000000FFu;
    } else if (h.compression != 0) {
        error = "unsupported BMP compression " + std::to_string(h.compression);
        return false;
    }
    return true;
}

// Bytes of one stored row of pixels: rows are padded to 4 bytes.
std::uint64_t BmpRowBytes(const BmpHeader& h) {
    return (static_cast<std::uint64_t>(h.width) * h.bpp + 31) / 32 * 4;
}

// The pixel data starts after the headers and holds every row (the last one unpadded).
bool CheckBmpPixelData(std::span<const std::uint8_t> b, const BmpHeader& h, std::string& error) {
    const std::uint64_t lastRowBytes = static_cast<std::uint64_t>(h.width) * (h.bpp / 8);
    if (h.offBits < 14 + static_cast<std::uint64_t>(h.dibSize) || h.offBits > b.size() ||
        (b.size() - h.offBits) < BmpRowBytes(h) * static_cast<std::uint64_t>(h.height - 1) + lastRowBytes) {
        error = "corrupt BMP (pixel data offset or size)";
        return false;
    }
    return true;
}

void CopyBmpPixels(std::span<const std::uint8_t> b, const BmpHeader& h, const Field (&fields)[3], bool custom,
                   Image& out) {
    const int w = static_cast<int>(h.width), height = static_cast<int>(h.height);
    const std::uint64_t rowBytes = BmpRowBytes(h);
    out = Image(w, height);
    const std::size_t bytesPerPixel = h.bpp / 8;
    for (int y = 0; y < height; ++y) {
        const int fileRow = h.topDown ? y : height - 1 - y;
        const std::uint8_t* src = b.data() + h.offBits + static_cast<std::size_t>(fileRow) * rowBytes;
        std::uint32_t* dst = out.row(y);
        if (bytesPerPixel == 3 || !custom) {
            for (int x = 0; x < w; ++x, src += bytesPerPixel) dst[x] = Rgb(src[2], src[1], src[0]);
        } else {
            for (int x = 0; x < w; ++x, src += 4) {
                const std::uint32_t px =
                    static_cast<std::uint32_t>(src[0]) | static_cast<std::uint32_t>(src[1]) << 8 |
                    static_cast<std::uint32_t>(src[2]) << 16 | static_cast<std::uint32_t>(src[3]) << 24;
                dst[x] = Rgb(static_cast<int>(fields[0].get(px)), static_cast<int>(fields[1].get(px)),
                             static_cast<int>(fields[2].get(px)));
            }
        }
    }
}

}  // namespace

bool DecodeBmp(std::span<const std::uint8_t> b, Image& out, std::string& error) {
    BmpHeader h;
    Field fields[3];  // red, green, blue
    bool customFields = false;
    if (!ReadBmpHeader(b, h, error) || !CheckBmpFormat(h, error) ||
        !ReadBmpFields(b, h, fields, customFields, error) || !CheckBmpPixelData(b, h, error))
        return false;
    CopyBmpPixels(b, h, fields, customFields, out);
    return true;
}

bool DecodeImage(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
        return DecodePng(bytes, out, error);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return DecodeBmp(bytes, out, error);
    error = "not a BMP or PNG file";
    return false;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
    // Only a regular file is read, and the open never waits: a FIFO given as a picture or
    // screenshot is refused instead of hanging the search.
    const FileRead file = ReadRegularFile(Utf8Path(path));
    if (!file.ok()) {
        error = file.reason();
        return false;
    }
    out.assign(file.bytes.begin(), file.bytes.end());
    return true;
}

bool LoadImageFile(const std::string& path, Image& out, std::string& error) {
    std::vector<std::uint8_t> bytes;
    return ReadFileBytes(path, bytes, error) && DecodeImage(bytes, out, error);
}

std::vector<std::uint8_t> EncodeBmp(const Image& image, BmpWriteOptions options) {
    const int bpp = options.bitsPerPixel == 32 ? 32 : 24;
    const std::uint32_t w = static_cast<std::uint32_t>(std::max(image.width, 0));
    const std::uint32_t h = static_cast<std::uint32_t>(std::max(image.height, 0));
    const std::uint32_t rowBytes = (w * bpp + 31) / 32 * 4;
    const std::uint32_t dataOffset = 14 + 40;
    std::vector<std::uint8_t> b(dataOffset + static_cast<std::size_t>(rowBytes) * h, 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, dataOffset);
    put32(14, 40);
    put32(18, w);
    put32(22, options.topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(h)) : h);
    put16(26, 1);
    put16(28, static_cast<std::uint32_t>(bpp));
    put32(34, rowBytes * h);
    put32(38, 2835);
    put32(42, 2835);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint32_t fileRow = options.topDown ? y : h - 1 - y;
        std::uint8_t* dst = b.data() + dataOffset + static_cast<std::size_t>(fileRow) * rowBytes;
        const std::uint32_t* src = image.row(static_cast<int>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            *dst++ = static_cast<std::uint8_t>(src[x]);
            *dst++ = static_cast<std::uint8_t>(src[x] >> 8);
            *dst++ = static_cast<std::uint8_t>(src[x] >> 16);
            if (bpp == 32) *dst++ = 0;
        }
    }
    return b;
}

bool SaveBmp(const std::string& path, const Image& image, std::string& error, BmpWriteOptions options) {
    const auto bytes = EncodeBmp(image, options);
    std::ofstream f(Utf8Path(path), std::ios::binary | std::ios::trunc);
    if (!f) {
        error = "cannot create file";
        return false;
    }
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) error = "write error";
    return static_cast<bool>(f);
}

}  // namespace orlo
