// FAttributesBinaryArchive: the binary form of attribute trees, over a streamer of its own or
// inside an object archive.
#pragma once

#include "base/fstring.h"
#include "collect/fstoredobject.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace vorn {

struct ArchivedBytes;
class CmObject;
class CmStreamContext;
class FAttributes;
class FSetWalk;
class FStreamer;

// One write or one read; the streamer (and the object archive, when given) are not owned. Used
// by the thread that saves or loads. Sets nested deeper than kMaxDepth are refused both ways;
// the sets open around an object read from the object archive also count against the archive's
// nesting limit (CmStreamContext::getOpenLevels), so that sets inside its objects cannot
// multiply the two limits.
class FAttributesBinaryArchive
{
public:
    enum Mode : int32_t
    {
        kStandalone = 0,
        kInsideObjectArchive = 1,
    };

    static constexpr int32_t kMaxDepth = 256;

    // The object archive is needed only to read the records of earlier versions that hold
    // objects in the object archive's own form.
    FAttributesBinaryArchive(FStreamer& streamer, int32_t mode, CmStreamContext* objectArchive);
    FAttributesBinaryArchive(const FAttributesBinaryArchive&) = delete;
    FAttributesBinaryArchive& operator=(const FAttributesBinaryArchive&) = delete;
    virtual ~FAttributesBinaryArchive() = default;

    // False when an object cannot store itself, when a byte value is larger than INT32_MAX bytes
    // (the most the format counts), when a name or text is longer than the reader takes
    // (kMaxArchivedStringBytes archived bytes), when a set holds itself or is held on so many paths that
    // writing it once per path would outgrow the tree (FSetWalk), or when the streamer takes
    // fewer bytes than it is handed (nothing more is written then, so the stream holds no gap);
    // a failed seek is left to the caller.
    bool writeAttributes(FAttributes& set);
    // Reads into the set and resolves the references read. False for damaged or truncated data
    // and when a value read cannot be held (no memory): nothing read is dropped silently. What
    // was read so far stays in the set. An object in the object archive's own records that the
    // archive refuses is passed over and the read goes on; the refusal stays the archive's
    // result, so that a caller checking it knows the set lost an object. The archive's -100 (a
    // failed stream, or an object that cannot be passed over) fails the read.
    bool readAttributes(FAttributes& set);

private:
    // The objects whose records one write has given, and the numbers of the IDs it named.
    struct WrittenTable
    {
        std::unordered_set<const CmObject*> objects;
        FStoredObjectNumbers numbers;
    };

    // Into out, which gathers the writes for the streamer.
    bool writeSet(FStreamer& out, FAttributes& set, WrittenTable& written, FSetWalk& walk, int32_t depth);
    bool writeRecords(FStreamer& out, FAttributes& set, WrittenTable& written, FSetWalk& walk, int32_t depth);
    bool writeObjectRecord(FStreamer& out, CmObject* object, WrittenTable& written, FSetWalk& walk, int32_t depth);
    bool readSet(FAttributes& set, FXmlIdTable& table, int32_t depth);
    // Null on failure.
    FXmlInstance* readObjectRecord(FXmlIdTable& table, int32_t depth);
    bool readObjectValue(FAttributes& set, const String& name, FXmlIdTable& table, int32_t depth);
    // An object of the class, restored from the set; null when it cannot be made or restored.
    CmObject* restoredObject(const String& className, const FAttributes& set);

    FStreamer& streamer_;
    CmStreamContext* objectArchive_;
    // The UTF-8 text as a terminated 16-bit text in the buffer; null when it does not convert.
    static const char16_t* widened(const ArchivedBytes& bytes, std::vector<char16_t>& buffer);

    // Reused for every name and text read, in their stored and their 16-bit forms.
    std::vector<char> nameBuffer_;
    std::vector<char> valueBuffer_;
    std::vector<char16_t> wideNameBuffer_;
    std::vector<char16_t> wideValueBuffer_;
    // The bytes of a byte value pass through it on their way into the value.
    static constexpr int32_t kChunkSize = 4096;
    std::vector<uint8_t> chunk_;
};

} // namespace vorn
