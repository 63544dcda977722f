// A test helper: a stand-in for the desktop's opener that records the arguments of each start.
#pragma once

#include "storage/tests/filetesting.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace vorn {

// A stand-in "xdg-open" first on the search path, in the temporary folder made the working
// folder: each start appends its argument count and arguments, one line per start.
class OpenerRecord
{
public:
    explicit OpenerRecord(TempFolder& temp) : temp_(temp)
    {
        std::filesystem::create_directories(temp.native("bin"));
        temp.write("bin/xdg-open", "#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$*\" >> \"$(dirname \"$0\")/record\"\n");
        ::chmod(temp.native("bin/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        previousPath_ = path ? path : "";
        ::setenv("PATH", (temp.native("bin") + ":" + previousPath_).c_str(), 1);
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(temp.native());
    }
    ~OpenerRecord()
    {
        std::filesystem::current_path(previousFolder_);
        ::setenv("PATH", previousPath_.c_str(), 1);
    }
    // The lines of the starts so far, waiting up to 5 s until there are count.
    std::vector<std::string> lines(size_t count) const
    {
        std::vector<std::string> all;
        for (int i = 0; i < 200; ++i) {
            all.clear();
            std::istringstream in(temp_.exists("bin/record") ? temp_.read("bin/record") : std::string());
            for (std::string line; std::getline(in, line);)
                all.push_back(line);
            if (all.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    TempFolder& temp_;
    std::string previousPath_;
    std::filesystem::path previousFolder_;
};

} // namespace vorn
