#include "orlo/vision/image_codec.h"

// PNG through the Windows Imaging Component, the system's own codec (Wine implements it). The
// header is read here, and the size it claims checked, before the system is asked for pixels.

#include "orlo/base/file_read.h"
#include "png_claims.h"

#include <windows.h>

#include <wincodec.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace orlo {
namespace {

// One COM reference, released when it goes.
template <typename T>
class Com {
public:
    Com() = default;
    ~Com() {
        if (p_) p_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** out() { return &p_; }

private:
    T* p_ = nullptr;
};

// COM for this thread (kept until it ends), and its imaging factory. A thread that has COM
// in another mode already (a GUI thread) uses it as it is.
class ThreadImaging {
public:
    ThreadImaging() {
        const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        uninitialize_ = SUCCEEDED(init);
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, reinterpret_cast<void**>(factory_.out()))))
            return;
    }
    ~ThreadImaging() {
        if (factory_.get()) factory_->Release();
        *factory_.out() = nullptr;
        if (uninitialize_) CoUninitialize();
    }
    IWICImagingFactory* factory() const { return factory_.get(); }

private:
    bool uninitialize_ = false;
    Com<IWICImagingFactory> factory_;
};

IWICImagingFactory* Factory(std::string& error) {
    thread_local ThreadImaging imaging;
    if (!imaging.factory()) error = "PNG pictures need the Windows Imaging Component, which is not available";
    return imaging.factory();
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::string Failure(const char* what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
    return std::string(what) + " (" + code + ")";
}

}  // namespace

bool DecodePng(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
    // The signature, then IHDR: length 13, type, width, height, bit depth, colour type, ...
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 33 || std::memcmp(bytes.data(), kSignature, 8) != 0 || BigEndian32(&bytes[8]) != 13 ||
        std::memcmp(&bytes[12], "IHDR", 4) != 0) {
        error = "corrupt PNG: no PNG signature and header";
        return false;
    }
    const std::uint32_t width = BigEndian32(&bytes[16]), height = BigEndian32(&bytes[20]);
    if (!PngClaimHolds(bytes, width, height, error)) return false;

    IWICImagingFactory* factory = Factory(error);
    if (!factory) return false;
    Com<IWICStream> stream;
    HRESULT hr = factory->CreateStream(stream.out());
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    Com<IWICBitmapDecoder> decoder;
    if (SUCCEEDED(hr))
        hr = factory->CreateDecoderFromStream(stream.get(), &GUID_ContainerFormatPng,
                                              WICDecodeMetadataCacheOnDemand, decoder.out());
    Com<IWICBitmapFrameDecode> frame;
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.out());
    UINT w = 0, h = 0;
    if (SUCCEEDED(hr)) hr = frame->GetSize(&w, &h);
    if (FAILED(hr) || w != width || h != height) {
        error = Failure("corrupt PNG: the system's decoder refused it", hr);
        return false;
    }
    Com<IWICFormatConverter> converter;
    hr = factory->CreateFormatConverter(converter.out());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom);
    Image img(static_cast<int>(width), static_cast<int>(height));  // 32-bit 0xAARRGGBB, as BGRA bytes
    const UINT stride = width * 4;
    if (SUCCEEDED(hr))
        hr = converter->CopyPixels(nullptr, stride, stride * height,
                                   reinterpret_cast<BYTE*>(img.pixels.data()));
    if (FAILED(hr)) {
        error = Failure("corrupt PNG: the system's decoder could not read its pixels", hr);
        return false;
    }
    for (auto& px : img.pixels) px &= 0x00FFFFFFu;
    out = std::move(img);
    return true;
}

bool EncodePng(const Image& image, std::vector<std::uint8_t>& out, std::string& error) {
    if (image.empty()) {
        error = "empty picture";
        return false;
    }
    IWICImagingFactory* factory = Factory(error);
    if (!factory) return false;
    // The encoder writes into a growing memory stream, copied out at the end.
    Com<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.out());
    Com<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out());
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.out(), options.out());
    if (SUCCEEDED(hr)) hr = frame->Initialize(options.get());
    if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height));
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) hr = E_NOTIMPL;
    if (SUCCEEDED(hr)) {
        const UINT stride = static_cast<UINT>(image.width) * 3;
        std::vector<BYTE> bgr(static_cast<std::size_t>(stride) * image.height);
        BYTE* o = bgr.data();
        for (int y = 0; y < image.height; ++y)
            for (const std::uint32_t* p = image.row(y); p != image.row(y) + image.width; ++p) {
                *o++ = static_cast<BYTE>(*p);
                *o++ = static_cast<BYTE>(*p >> 8);
                *o++ = static_cast<BYTE>(*p >> 16);
            }
        hr = frame->WritePixels(static_cast<UINT>(image.height), stride, static_cast<UINT>(bgr.size()),
                                bgr.data());
    }
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    STATSTG stat{};
    if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr)) {
        LARGE_INTEGER zero{};
        hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    }
    std::vector<std::uint8_t> bytes;
    if (SUCCEEDED(hr)) {
        bytes.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
        ULONG read = 0;
        hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
        if (SUCCEEDED(hr) && read != bytes.size()) hr = E_FAIL;
    }
    if (FAILED(hr)) {
        error = Failure("cannot encode PNG", hr);
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool SavePng(const std::string& path, const Image& image, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!EncodePng(image, bytes, error)) return false;
    std::ofstream file(Utf8Path(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace orlo
