#include "orlo/core/settings.h"

#include "orlo/base/file_read.h"
#include "orlo/base/file_write.h"
#include "orlo/base/log.h"
#include "orlo/core/encoding.h"

#include <system_error>

namespace orlo {
namespace {

// A settings file holds the text of one edit box; anything longer is not one of ours.
constexpr std::size_t kMaxSettingBytes = 64 * 1024;

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) { return Utf8Path(utf8); }

std::string LoadSettingText(const std::filesystem::path& directory, std::string_view fileName) {
    const auto path = directory / PathFromUtf8(fileName);
    FileRead file = ReadRegularFile(path, kMaxSettingBytes);
    if (!file.ok()) {
        // A first run has no settings files: only other faults are worth a line.
        if (file.fault != FileReadFault::Missing)
            Log(LogLevel::Warning,
                "settings file " + path.string() + " " + file.reason() + "; its box starts empty");
        return {};
    }
    std::string& bytes = file.bytes;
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
    // A new file beside the old one, renamed over it: a name planted in the folder (a link at
    // a temporary name) is never written through. Private: "账密.ini" names the account file.
    std::string error;
    if (!WriteFileReplacing(target, *gbk, FileAccess::Private, &error)) {
        Log(LogLevel::Warning, "settings file " + target.string() + " could not be written: " + error);
        return false;
    }
    return true;
}

}  // namespace orlo
