// Test helpers for the binary object archive: an object's archive bytes and an object read
// back from bytes.
#pragma once

#include "storage/cmobjectarchive.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstdint>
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

} // namespace vorn
