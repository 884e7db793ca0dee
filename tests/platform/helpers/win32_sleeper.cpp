// A Windows program for the process tests: writes its working folder, the value of
// ORLO_TEST_ENV_A and each argument after the first, one per line in UTF-8, into the report
// file its first argument names, then waits until it is ended ("--exit" as second argument:
// it ends at once instead).

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::string report;
    wchar_t folder[32768];
    GetCurrentDirectoryW(32768, folder);
    report += Utf8(folder) + "\n";
    wchar_t value[32768];
    report += (GetEnvironmentVariableW(L"ORLO_TEST_ENV_A", value, 32768) ? Utf8(value) : "(unset)") + "\n";
    for (int i = 2; i < argc; ++i) report += Utf8(argv[i]) + "\n";
    // Written whole under another name, then renamed: the test never reads half a report.
    const std::wstring file = argv[1], partial = file + L".partial";
    if (FILE* out = _wfopen(partial.c_str(), L"wb")) {
        std::fwrite(report.data(), 1, report.size(), out);
        std::fclose(out);
        MoveFileExW(partial.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    if (argc > 2 && std::wstring(argv[2]) == L"--exit") return 0;
    Sleep(INFINITE);
    return 0;
}
