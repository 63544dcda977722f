// A test helper for archive tests: packing a temporary folder, reading entries and building
// archive bytes by hand.
#pragma once

#include "storage/applicationfolders.h"
#include "storage/fcompressionengine.h"
#include "storage/fnfilesystem.h"
#include "storage/fresourcearchive.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

inline void prepareArchiveTests()
{
    initApplicationFolders();
    ZLib::registerZLibEngine();
}

// Removes the archives' common cache folder ("~Cache" in the temporary folder) that the
// archives of a test leave behind empty; one still in use stays. Call it once they are gone.
inline void finishArchiveTests()
{
    char native[FNFileSystem::kNativeTextSize];
    if (FNFileSystem::getNativeText(getTemporaryFolder(), native))
        ::rmdir((std::string(native) + "/~Cache").c_str());
}

// The names of a native folder in the order the file system lists them.
inline std::vector<std::string> listingOrder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return names;
    while (const dirent* found = ::readdir(listing)) {
        const std::string name = found->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// Whether the native entry is a symbolic link.
inline bool isLink(const std::string& native)
{
    struct stat entry;
    return ::lstat(native.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

// Makes the real folder "name" in the folder with symbolic links "link0", "link1", ... to the
// target on both sides, so that the listing has the folder directly followed by a link whether
// it lists the newest entries first, the oldest first or in an order of its own (then links are
// added until one follows); false when it never does.
inline bool makeFolderBeforeLink(const TempFolder& temp, const std::string& folder, const std::string& name,
                                 const std::string& target)
{
    if (::symlink(target.c_str(), temp.native(folder + "/link0").c_str()) != 0)
        return false;
    temp.makeFolder(folder + "/" + name);
    for (int i = 1; i <= 32; ++i) {
        const std::string link = temp.native(folder + "/link" + std::to_string(i));
        if (::symlink(target.c_str(), link.c_str()) != 0)
            return false;
        const std::vector<std::string> names = listingOrder(temp.native(folder));
        for (size_t at = 0; at + 1 < names.size(); ++at)
            if (names[at] == name && isLink(temp.native(folder + "/" + names[at + 1])))
                return true;
    }
    return false;
}

// An archive-internal path from text with "\" separators.
inline IPtr<FPath> entryPath(const char* text, uint16_t kind = kFile)
{
    String s;
    s.assignUtf8(text);
    return IPtr<FPath>::adopt(new FPath(s, kind));
}

inline IPtr<FResourceArchive> openArchive(const TempFolder& temp, const std::string& relative)
{
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path(relative)));
    return archive->open() ? archive : nullptr;
}

// The whole content of an entry; "<null>" when it cannot be opened.
inline std::string readEntry(FFileSystem& archive, const char* text)
{
    FStream* stream = archive.openStream(entryPath(text), kStreamRead, nullptr);
    if (!stream)
        return "<null>";
    std::string content;
    char block[4096];
    for (;;) {
        const int64_t got = stream->readRaw(block, sizeof(block));
        if (got <= 0)
            break;
        content.append(block, size_t(got));
    }
    archive.closeStream(stream);
    return content;
}

inline void writeEntry(FFileSystem& archive, FStream* stream, const std::string& content)
{
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->writeRaw(content.data(), int64_t(content.size())), int64_t(content.size()));
    EXPECT_TRUE(archive.closeStream(stream));
}

// Little-endian bytes for hand-made archives.
struct Bytes
{
    std::vector<uint8_t> data;

    Bytes& text(const std::string& s)
    {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& zeroText(const std::string& s)
    {
        text(s);
        data.push_back(0);
        return *this;
    }
    Bytes& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& i64(int64_t v)
    {
        for (int i = 0; i < 8; ++i)
            data.push_back(uint8_t(uint64_t(v) >> (8 * i)));
        return *this;
    }
    std::string str() const { return std::string(data.begin(), data.end()); }
};

// An archive of the current version that names a compression engine nobody registered.
inline std::string unknownEngineArchive()
{
    return Bytes()
        .text("Tarvolund Resource File\r\n")
        .text("0123456789ABCDEF0123456789ABCDEF")
        .i32(0)
        .i32(0)
        .i32(48)
        .text("TRF3")
        .str();
}

} // namespace vorn
