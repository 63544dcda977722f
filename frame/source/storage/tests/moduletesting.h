// A test helper: a temporary folder of copies of the test module under chosen names, with the
// module's event log, and a test application link that records splash texts and new classes.
#pragma once

#include "storage/fapplicationlink.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/testmodule/testmodule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <vector>

namespace vorn {

class ModuleFolder
{
public:
    // The modification time every copy gets, so that the cache sees a stable value.
    static constexpr time_t kStableTime = 1600000000;

    ModuleFolder()
    {
        ::setenv(testmodule::kLogVariable, log_.native("events.log").c_str(), 1);
    }
    ~ModuleFolder() { ::unsetenv(testmodule::kLogVariable); }
    ModuleFolder(const ModuleFolder&) = delete;
    ModuleFolder& operator=(const ModuleFolder&) = delete;

    // Copies the test module to the relative path (folders made as needed).
    IPtr<FNPath> addModule(const std::string& relative, const char* source = VORN_TEST_MODULE_PATH) const
    {
        makeFolders(relative);
        std::ifstream in(source, std::ios::binary);
        std::ofstream out(temp_.native(relative), std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.close();
        setTime(relative, kStableTime);
        return temp_.path(relative);
    }
    void writeFile(const std::string& relative, const std::string& content) const
    {
        makeFolders(relative);
        temp_.write(relative, content);
    }
    void setTime(const std::string& relative, time_t seconds) const
    {
        const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimes(temp_.native(relative).c_str(), times);
    }
    IPtr<FNPath> folder(const std::string& relative = "") const { return temp_.folder(relative); }
    IPtr<FNPath> path(const std::string& relative) const { return temp_.path(relative); }
    const TempFolder& temp() const { return temp_; }

    // The events logged by the modules so far, one per entry.
    std::vector<std::string> events() const
    {
        std::vector<std::string> lines;
        std::istringstream in(log_.read("events.log"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    int count(const std::string& event) const
    {
        const std::vector<std::string> lines = events();
        return int(std::count(lines.begin(), lines.end(), event));
    }
    void clearEvents() const { log_.write("events.log", ""); }

private:
    void makeFolders(const std::string& relative) const
    {
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
            temp_.makeFolder(relative.substr(0, slash));
    }

    TempFolder temp_;
    TempFolder log_;
};

// The test module's class identifier as an FUID.
inline FUID testClassId(const char* baseName, int32_t index)
{
    return FUID(testmodule::classIdFor(baseName, index).bytes);
}

class RecordingApplication : public CmObject, public FApplicationLink
{
public:
    void setSplashText(const char16_t* text) override
    {
        String copy(text);
        splashTexts.push_back(copy.text8());
    }
    void componentRegistered(FComponentDescription* description) override { ++registered; }

    std::vector<std::string> splashTexts;
    int registered = 0;

protected:
    ~RecordingApplication() override = default;
};

} // namespace vorn
