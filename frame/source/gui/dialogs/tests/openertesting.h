// A test helper for the dialogs that open files and addresses: a stand-in for the desktop's
// opener that records what it was started with, and a browser object.
#pragma once

#include "gui/dialogs/ghtmlbrowser.h"
#include "gui/shell/tests/shelltesting.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace vorn::openertest {

// A stand-in "xdg-open" first on the search path: it appends each start's arguments to a
// record file, one line per start, each argument followed by 0x1F.
class OpenerTest : public shelltest::ShellTest
{
protected:
    OpenerTest()
    {
        const std::string bin = temp_.native("bin");
        std::filesystem::create_directories(bin);
        record_ = temp_.native("record");
        const std::string opener = bin + "/xdg-open";
        // Each start's record goes out in one write, so that records of openers running side
        // by side never mix.
        std::ofstream(opener) << "#!/bin/sh\nline=\nfor a in \"$@\"; do line=\"$line$a$(printf '\\037')\"; done\n"
                                 "printf '%s\\n' \"$line\" >> \"$VORN_TEST_OPEN_RECORD\"\n";
        ::chmod(opener.c_str(), 0755);
        const char* path = std::getenv("PATH");
        previousPath_ = path ? path : "";
        ::setenv("PATH", (bin + ":" + previousPath_).c_str(), 1);
        ::setenv("VORN_TEST_OPEN_RECORD", record_.c_str(), 1);
    }
    ~OpenerTest() override
    {
        ::setenv("PATH", previousPath_.c_str(), 1);
        ::unsetenv("VORN_TEST_OPEN_RECORD");
        browser_->release();
    }

    // The arguments of each start so far, sorted, waiting up to 5 s until there are at least count.
    std::vector<std::vector<std::string>> starts(size_t count)
    {
        std::vector<std::vector<std::string>> all;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            all.clear();
            std::ifstream in(record_);
            std::string line;
            // Only lines with their line end count: an opener still writing its record must not
            // be seen as done, or the test's folder could go while it writes.
            while (std::getline(in, line) && !in.eof()) {
                std::vector<std::string> arguments;
                std::stringstream parts(line);
                std::string argument;
                while (std::getline(parts, argument, '\x1F'))
                    arguments.push_back(argument);
                all.push_back(arguments);
            }
            if (all.size() >= count || std::chrono::steady_clock::now() > end) {
                // Openers run side by side: the order of their records is not theirs to keep.
                std::sort(all.begin(), all.end());
                return all;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    TempFolder temp_;
    std::string record_;
    std::string previousPath_;
    GHTMLBrowser* browser_ = new GHTMLBrowser(1);
};

} // namespace vorn::openertest
