// A test helper for readers of settings documents: the ways the user's files of a document can
// be there and not readable (the file, its "_old" copy in place of a missing file, or both), made
// in a settings sandbox, and the check that the reader kept each of them aside whole.
#pragma once

#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vorn {

struct UnreadableUserFiles
{
    const char* what;
    bool file;
    bool copy;
};

inline constexpr UnreadableUserFiles kUnreadableUserFiles[] = {
    {"a damaged file", true, false},
    {"a damaged copy in place of a missing file", false, true},
    {"a damaged file and a damaged copy", true, true},
};

// Writes the damaged files of the document (its name without extension) into the sandbox.
class DamagedUserFiles
{
public:
    DamagedUserFiles(const SettingsSandbox& sandbox, const std::string& document, const UnreadableUserFiles& files)
        : sandbox_(sandbox), document_(document), files_(files)
    {
        if (files.file)
            write(document + ".xml", damagedFile());
        if (files.copy)
            write(document + "_old.xml", damagedCopy());
    }

    // Each damaged file is kept aside whole, and none is left under its own name.
    void expectKeptAside() const
    {
        EXPECT_EQ(read(document_ + " (unreadable).xml"), files_.file ? damagedFile() : "");
        EXPECT_EQ(read(document_ + "_old (unreadable).xml"), files_.copy ? damagedCopy() : "");
        EXPECT_EQ(read(document_ + ".xml"), "");
        EXPECT_EQ(read(document_ + "_old.xml"), "");
    }

private:
    static std::string damagedFile() { return "<?xml version=\"1.0\"?>\n<Settings><Entries"; }
    static std::string damagedCopy() { return "<?xml version=\"1.0\"?>\n<Settings><Older"; }
    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream(sandbox_.settingsFile(name), std::ios::binary | std::ios::trunc) << content;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(sandbox_.settingsFile(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const SettingsSandbox& sandbox_;
    std::string document_;
    UnreadableUserFiles files_;
};

} // namespace vorn
