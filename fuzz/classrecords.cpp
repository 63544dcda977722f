// Fuzz harness of the binary records of archived classes that the general archive harnesses
// hardly reach, as no seed of theirs names the class: the first byte chooses the class and the
// second how many versions older than the current one the record claims to be; the rest is the
// record's data, read as an object archive reads an object of that class. An object read is
// copied and compared, used as its class is, written back and read again (the classes only older files hold write no
// record of their own, so a record written need not read), and stored as an attribute tree that
// a new object restores itself from.
#include "base/classfactory.h"
#include "classuse.h"
#include "fuzzclasses.h"
#include "fuzzinput.h"
#include "storage/cmobjectarchive.h"

#include <cstdlib>
#include <limits>

using namespace vorn;

namespace {

// The class part of the record as the archive writes it, the version made older by the count,
// then the data's size and the data.
IPtr<FMemoryStream> recordOf(const MetaClass& record, int16_t older, const uint8_t* data, size_t size)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*stream, true);
    if (!writer.writeClass(&record))
        std::abort();
    const int64_t end = stream->tell();
    const int16_t version = int16_t(record.version > older ? record.version - older : 0);
    FStreamer& streamer = writer.getStreamer();
    if (stream->seek(end - 2, FStreamer::kSeekSet) != end - 2 || !streamer.writeInt16(version)
        || !streamer.writeInt32(int32_t(size)) || (size > 0 && stream->writeRaw(data, int64_t(size)) != int64_t(size)))
        std::abort();
    stream->seek(0, FStreamer::kSeekSet);
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size - 2 > size_t(std::numeric_limits<int32_t>::max()))
        return 0;
    const MetaClass* record =
        ClassFactory::instance()->findByName(fuzz::kRecordClasses[data[0] % fuzz::kRecordClassCount]);
    if (!record)
        std::abort();
    IPtr<FMemoryStream> input = recordOf(*record, int16_t(data[1] % 4), data + 2, size - 2);
    CmObjectArchive reader(*input, false);
    const fuzz::HeldAlone object(reader.readObject(nullptr));
    if (!object)
        return 0;
    fuzz::compareWithCopy(*object);
    fuzz::useAsItsClass(*object);
    fuzz::readFromWritten(*object);
    fuzz::restoreFromStored(*object);
    return 0;
}
