// Test helpers for the binary object archive: an object's archive bytes and an object read
// back from bytes.
#pragma once

#include "storage/cmobjectarchive.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn {

// The archive bytes of the object as the root object; a failed write fails the test.
inline std::vector<uint8_t> archived(const CmObject* object)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        CmObjectArchive writer(*stream, true);
        EXPECT_TRUE(writer.writeObject(object));
        EXPECT_EQ(writer.getResult(), 0);
    }
    const uint8_t* data = stream->getData();
    return std::vector<uint8_t>(data, data + stream->getSize());
}

// The object of the class (or a derived one) read from the bytes, with one reference for the
// caller; null when refused. Base is the class the archive's object is cast through.
template <class T, class Base = T>
IPtr<T> readBack(std::vector<uint8_t> bytes, const char* className)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
    CmObjectArchive reader(*stream, false);
    return IPtr<T>::adopt(static_cast<T*>(static_cast<Base*>(reader.readObject(className))));
}

// The record of the class (the archive's root object, written under that name) with the class
// version set and its data cut by the bytes of the fields that version lacks.
inline std::vector<uint8_t> asOlderVersion(std::vector<uint8_t> bytes, const char* name, int16_t version,
                                           size_t missingBytes)
{
    const int32_t n = int32_t(std::strlen(name)) + 1;
    std::vector<uint8_t> entry(4);
    std::memcpy(entry.data(), &n, 4);
    entry.insert(entry.end(), name, name + n);
    const size_t at = size_t(std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end()) - bytes.begin());
    EXPECT_LT(at, bytes.size()) << name;
    if (at >= bytes.size())
        return {};
    const size_t versionAt = at + entry.size();
    std::memcpy(bytes.data() + versionAt, &version, 2);
    int32_t size = 0;
    std::memcpy(&size, bytes.data() + versionAt + 2, 4);
    size -= int32_t(missingBytes);
    std::memcpy(bytes.data() + versionAt + 2, &size, 4);
    bytes.resize(bytes.size() - missingBytes);
    return bytes;
}

} // namespace vorn
