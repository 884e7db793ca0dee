#pragma once
// Finds the picture names a C++ source file uses: every string literal (adjacent literals
// joined, escapes decoded, comments skipped) that contains ".bmp" is split at "|", and each
// non-empty part containing ".bmp" is one name, in host form ("\" separators as "/").

#include <string>
#include <string_view>
#include <vector>

namespace orlo::tool {

std::vector<std::string> ExtractPictureNames(std::string_view source);

}  // namespace orlo::tool
