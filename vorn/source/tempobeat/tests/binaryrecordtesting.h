// Test helpers for a track's binary record data outside an object record: the data as the track
// writes it, and reads of it that must be refused, as an older class version or an archive that
// met damage before would make them.
#pragma once

#include "base/fobject.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::test {

// Reads the data of a record outside an object record as the class version given would.
class VersionedReader : public CmObjectArchive
{
public:
    VersionedReader(FStream& stream, int16_t version) : CmObjectArchive(stream, false), version_(version) {}
    int16_t getVersion() const override { return version_; }

private:
    int16_t version_;
};

// The object's record data as its writeBinary writes it; a failed write fails the test.
inline std::vector<uint8_t> recordData(const CmObject& object)
{
    IPtr<FMemoryStream> written = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*written, true);
        EXPECT_TRUE(object.writeBinary(writer));
    }
    return std::vector<uint8_t>(written->getData(), written->getData() + written->getSize());
}

// The first size bytes of the data, read as the version, by an archive that met damage before
// them or not.
struct RecordRead
{
    int16_t version;
    size_t size;
    bool damagedBefore;
};

inline testing::Message describe(const RecordRead& read)
{
    return testing::Message() << "version " << read.version << ", " << read.size << " bytes"
                              << (read.damagedBefore ? ", damage before" : "");
}

// The reads a record of the newest version must refuse: the whole data read by an archive that
// met damage before it, in every version from the oldest given, and the data cut anywhere. An
// older version that misreads the newest data refuses it whatever came before: it needs a
// record of its own to show that the damage alone refuses it.
inline std::vector<RecordRead> refusedReads(const std::vector<uint8_t>& data, int16_t newestVersion,
                                            int16_t oldestVersion = 0)
{
    std::vector<RecordRead> reads;
    for (int16_t version = oldestVersion; version <= newestVersion; ++version)
        reads.push_back({version, data.size(), true});
    for (size_t size = 0; size < data.size(); ++size)
        reads.push_back({newestVersion, size, false});
    return reads;
}

// Whether the object takes the read of the data.
inline bool readRecord(CmObject& object, const std::vector<uint8_t>& data, const RecordRead& read)
{
    std::vector<uint8_t> bytes(data.begin(), data.begin() + std::ptrdiff_t(read.size));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
    VersionedReader reader(*stream, read.version);
    if (read.damagedBefore)
        reader.setError(CmStreamContext::kBadObject);
    return object.readBinary(reader);
}

} // namespace vorn::test
