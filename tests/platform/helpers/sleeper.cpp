// Test helper: a process that reports how it was started and then waits to be ended.
//   sleeper REPORT [ARGS...]  writes "cwd <dir>", one "arg <text>" per argument and one "fd <n>"
//   per open descriptor above 2 into REPORT, then sleeps (at most 60 s, and never longer than
//   the process that started it).
#include <dirent.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc > 1) {
        std::vector<int> fds;
        if (DIR* dir = opendir("/proc/self/fd")) {
            while (dirent* e = readdir(dir)) {
                if (e->d_name[0] == '.') continue;
                int fd = std::stoi(e->d_name);
                if (fd > 2 && fd != dirfd(dir)) fds.push_back(fd);
            }
            closedir(dir);
        }
        char cwd[4096] = {};
        if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
        std::string tmp = std::string(argv[1]) + ".tmp";
        if (FILE* f = std::fopen(tmp.c_str(), "w")) {
            std::fprintf(f, "cwd %s\n", cwd);
            for (int i = 2; i < argc; ++i)
                std::fprintf(f, "arg %s\n", argv[i]);
            for (int fd : fds)
                std::fprintf(f, "fd %d\n", fd);
            std::fclose(f);
            std::rename(tmp.c_str(), argv[1]);  // the report appears complete or not at all
        }
    }
    for (int i = 0; i < 600; ++i)
        usleep(100000);
    return 0;
}
