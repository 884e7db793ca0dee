#pragma once
// Text is UTF-8 inside the program; account and settings files are GBK on disk.

#include <optional>
#include <string>
#include <string_view>

namespace orlo {

// nullopt when the input is not valid in the source encoding.
std::optional<std::string> GbkToUtf8(std::string_view gbk);
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

}  // namespace orlo
