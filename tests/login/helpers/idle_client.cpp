// A client that shows no window: it writes its working directory to "started.txt" there,
// then idles for at most a minute (so a test that dies leaves nothing behind for long).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

int main() {
    const auto cwd = std::filesystem::current_path();
    {
        std::ofstream out(cwd / "started.tmp");
        out << cwd.string();
    }
    std::filesystem::rename(cwd / "started.tmp", cwd / "started.txt");
    std::this_thread::sleep_for(std::chrono::seconds(60));
}
