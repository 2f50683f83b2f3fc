#pragma once

// How often the threads of this process wake: each thread's voluntary context switches
// as the kernel counts them in /proc/self/task/<id>/status.

#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kiv::test
{
struct ThreadWakeUps
{
    int id = 0;
    std::string name;        // what the kernel calls it: at most 15 characters
    long long wakeUps = 0;   // voluntary context switches so far
};

inline std::vector<ThreadWakeUps> threadWakeUps()
{
    std::vector<ThreadWakeUps> threads;
    DIR* dir = opendir ("/proc/self/task");
    if (dir == nullptr)
        return threads;

    while (auto* entry = readdir (dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = std::string ("/proc/self/task/") + entry->d_name;
        ThreadWakeUps t;
        t.id = std::stoi (entry->d_name);
        std::getline (std::ifstream (task + "/comm"), t.name);
        std::ifstream status (task + "/status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                t.wakeUps = std::stoll (line.substr (line.find (':') + 1));
        threads.push_back (t);
    }
    closedir (dir);
    return threads;
}

/** The main thread's name; a thread whose own name is too long for the kernel keeps
    the name of the thread that started it. */
inline std::string mainThreadName()
{
    std::string name;
    std::getline (std::ifstream ("/proc/self/comm"), name);
    return name;
}
} // namespace kiv::test
