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

// Whether the object's record is written whole into an archive as the root object.
inline bool writesWhole(const CmObject* object)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    CmObjectArchive writer(*stream, true);
    return writer.writeObject(object) && writer.getResult() == 0;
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

// The bytes with the double written as the mark (in either byte order) put in place of the bad
// value: the record a damaged file or an older writer left, which the writer no longer makes.
inline std::vector<uint8_t> withMarkAs(std::vector<uint8_t> bytes, double mark, double bad)
{
    uint8_t from[8];
    uint8_t to[8];
    std::memcpy(from, &mark, 8);
    std::memcpy(to, &bad, 8);
    for (bool reversed : {false, true}) {
        if (reversed) {
            std::reverse(from, from + 8);
            std::reverse(to, to + 8);
        }
        const auto at = std::search(bytes.begin(), bytes.end(), from, from + 8);
        if (at != bytes.end()) {
            std::copy(to, to + 8, at);
            return bytes;
        }
    }
    ADD_FAILURE() << "the mark " << mark << " is not in the record";
    return bytes;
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
