#pragma once
// Text is UTF-8 inside the program; settings files are GBK on disk, account files GBK or UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace orlo {

// nullopt when the input is not valid in the source encoding.
std::optional<std::string> GbkToUtf8(std::string_view gbk);
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

// The offset of the first byte that does not belong to well-formed UTF-8 (overlong forms,
// surrogates and code points past U+10FFFF included); nullopt when the whole text is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

}  // namespace orlo
