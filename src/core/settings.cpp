#include "orlo/core/settings.h"

#include "orlo/base/log.h"
#include "orlo/core/encoding.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace orlo {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    // Linux paths are bytes; the program's texts are UTF-8, which is what file names use here.
    return std::filesystem::path(std::string(utf8));
}

std::string LoadSettingText(const std::filesystem::path& directory, std::string_view fileName) {
    std::ifstream in(directory / PathFromUtf8(fileName), std::ios::binary);
    if (!in) return {};
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return {};
    if (const auto zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
    return GbkToUtf8(bytes).value_or(std::string{});
}

bool SaveSettingText(const std::filesystem::path& directory, std::string_view fileName,
                     std::string_view text) {
    const auto target = directory / PathFromUtf8(fileName);
    const auto gbk = Utf8ToGbk(text);
    if (!gbk) {
        Log(LogLevel::Warning, "settings file " + target.string() + " not written: text has no GBK form");
        return false;
    }
    auto temporary = target;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(gbk->data(), static_cast<std::streamsize>(gbk->size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            Log(LogLevel::Warning, "settings file " + target.string() + " could not be written");
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        Log(LogLevel::Warning, "settings file " + target.string() + " could not be replaced");
        return false;
    }
    return true;
}

}  // namespace orlo
