// The binary object archive and its file helpers.
#include "storage/cmobjectarchive.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/ffiletype.h"
#include "collect/fstream.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace vorn {

namespace {

// Writes graphs of objects to a stream as tagged records, rebuilds them, and wraps this in helpers
// for .bin files. A record's int32 tag is 0 for null, the position of an earlier object, a class
// entry (-1), a base entry (-2), or a class entry's position with the high bit set. After a class
// entry or class reference come an int32 size and the data. writeObject produces this through
// writeClass; readObject takes it apart through readClassPart, then readNewObject or
// readBackReference. Both sides count positions from the archive's start, so their layouts must
// change together.
constexpr int32_t kNullRecord = 0;
constexpr int32_t kClassEntryTag = -1;
constexpr int32_t kBaseEntryTag = -2;
// Makes the tag negative, which sets a class reference apart from an object position. Position 20
// is stored as 0x80000014, and masking the bit off gives 20 again.
constexpr uint32_t kClassReferenceBit = 0x80000000u;
// Positions whose class reference would read as the entry tags -1 or -2 cannot be written.
constexpr int64_t kMaxPosition = 0x7FFFFFFD;
constexpr size_t kWrittenBuckets = 1000;
constexpr size_t kObjectTableCapacity = 4096;
constexpr size_t kClassTableCapacity = 100;

// Heap blocks are commonly aligned to 16 bytes, so the low four bits would tell little. Address
// 0x1000 gives 4096 / 16 = 256, bucket 256.
size_t bucketOf(const void* address) { return (reinterpret_cast<uintptr_t>(address) / 16) % kWrittenBuckets; }

bool isClassReference(int32_t tag) { return tag < 0 && tag != kClassEntryTag && tag != kBaseEntryTag; }

} // namespace

// The stream's position at construction becomes position 0 of the archive, so an archive may begin
// in the middle of a stream. With start_ at 100, a tag at stream offset 120 has position 20.
CmObjectArchive::CmObjectArchive(FStream& stream, bool writing, IStreamErrorListener* listener)
    : CmStreamContext(stream, writing ? kWriting : kReading, listener), start_(stream.tell())
{
    try {
        if (writing) {
            written_.resize(kWrittenBuckets);
        } else {
            objects_.reserve(kObjectTableCapacity);
            classes_.reserve(kClassTableCapacity);
            // Records nest at most kMaxNesting deep: the open ones are listed without allocating.
            beingRead_.reserve(kMaxNesting);
        }
    } catch (const std::bad_alloc&) {
        setError(kStreamFailed);
    }
    if (writing)
        return;
    // What a record may claim is bounded by what the stream really holds.
    const int64_t end = stream.seek(0, FStreamer::kSeekEnd);
    stream.seek(start_, FStreamer::kSeekSet);
    // If the end cannot be found, the seek result lies below start_ and the limit falls back to
    // the largest int64, which leaves sizes practically unbounded.
    limit_ = end >= start_ ? end : std::numeric_limits<int64_t>::max();
}

CmObjectArchive::~CmObjectArchive()
{
    // The table owns count references to each object it lists: one from its creation and one for
    // each holdReference call. Callers of readObject own separate ones.
    for (const ObjectEntry& entry : objects_) {
        for (int32_t i = 0; i < entry.count; ++i)
            entry.object->release();
    }
    for (CmObject* object : retained_)
        object->release();
}

int32_t CmObjectArchive::relativePosition()
{
    // -1 stands for a position that a tag cannot hold, or a stream that stands before start_.
    // Callers treat it as a failure.
    const int64_t position = getStream().tell() - start_;
    return position >= 0 && position <= kMaxPosition ? int32_t(position) : -1;
}

// ---- Writing ----

int32_t CmObjectArchive::getWrittenPosition(const void* address) const
{
    // The buckets are allocated for writing alone; without them nothing counts as written. One
    // table serves both objects and class records, keyed by address.
    if (written_.empty())
        return -1;
    for (const WrittenEntry& entry : written_[bucketOf(address)]) {
        if (entry.address == address)
            return entry.position;
    }
    return -1;
}

bool CmObjectArchive::enterWritten(const void* address, int32_t position)
{
    try {
        written_[bucketOf(address)].push_back({address, position});
    } catch (const std::bad_alloc&) {
        setError(kStreamFailed);
        return false;
    }
    return true;
}

bool CmObjectArchive::writeEntry(int32_t tag, const MetaClass* record)
{
    // Taken before the tag is written, so later references point at the entry's tag, where
    // resolveClass starts reading. A class without a persistent name cannot be stored and fails
    // here.
    const int32_t position = relativePosition();
    FStreamer& streamer = getStreamer();
    if (position < 0 || !record->persistentName || !streamer.writeInt32(tag)
        || !streamer.writeString8(record->persistentName) || !streamer.writeInt16(record->version)) {
        setError(kStreamFailed, record->className);
        return false;
    }
    return enterWritten(record, position);
}

bool CmObjectArchive::writeClass(const MetaClass* record)
{
    if (!record || !isWriting())
        return false;
    // A class already in the stream, whether as a class entry or as another class's base, is
    // written as a four-byte reference.
    const int32_t recorded = getWrittenPosition(record);
    if (recorded >= 0) {
        if (getStreamer().writeInt32(int32_t(uint32_t(recorded) | kClassReferenceBit)))
            return true;
        setError(kStreamFailed, record->className);
        return false;
    }
    // Writes the missing bases, nearest first. It can stop at the first one already written,
    // because that one's own bases went out along with it. For C derived from B derived from A,
    // the first C gives entries B, A, C; a later D derived from B adds D alone.
    for (const MetaClass* base = record->base; base && getWrittenPosition(base) < 0; base = base->base) {
        if (!writeEntry(kBaseEntryTag, base))
            return false;
    }
    return writeEntry(kClassEntryTag, record);
}

bool CmObjectArchive::writeClassOnly(const MetaClass* record)
{
    if (!writeClass(record))
        return false;
    // A zero size completes the record, since readClassPart expects a size after each class entry
    // or class reference.
    if (getStreamer().writeInt32(0))
        return true;
    setError(kStreamFailed, record->className);
    return false;
}

bool CmObjectArchive::writeObject(const CmObject* object, bool shared)
{
    // After the first error nothing more is written through here, so a damaged stream does not
    // grow further.
    if (!isWriting() || getResult() != 0)
        return false;
    FStreamer& streamer = getStreamer();
    if (!object) {
        if (streamer.writeInt32(kNullRecord))
            return true;
        setError(kStreamFailed);
        return false;
    }
    if (shared) {
        const int32_t position = getWrittenPosition(object);
        // Position 0 would read as the null record. An object is listed under its size field,
        // which follows at least a four-byte tag, so its position is above 0.
        if (position > 0) {
            if (streamer.writeInt32(position))
                return true;
            setError(kStreamFailed, object->className());
            return false;
        }
    }
    // writeBinary may call writeObject again for members, so this bounds the recursion. The test
    // comes before the class is written and leaves no half record behind.
    if (nesting_ >= kMaxNesting) {
        setError(kStreamFailed, object->className());
        return false;
    }
    if (!writeClass(object->getMetaClass()))
        return false;

    // The size is not known yet: a zero holds its place until the data is written. The position of
    // this field is also the object's identity in the stream, used as the tag of later references
    // to it.
    const int32_t sizePosition = relativePosition();
    if (sizePosition < 0 || !streamer.writeInt32(0)) {
        setError(kStreamFailed, object->className());
        return false;
    }
    // The reference keeps the object alive as long as the archive. If it were freed, a new object
    // at the same address would be taken for the one already written.
    if (shared) {
        auto* held = const_cast<CmObject*>(object);
        try {
            // Listed before addRef, so a failed allocation leaves the object's count untouched.
            retained_.push_back(held);
        } catch (const std::bad_alloc&) {
            setError(kStreamFailed, object->className());
            return false;
        }
        held->addRef();
        // Entered before writeBinary runs, so an object that refers back to itself through its
        // members gets a back reference instead of endless recursion.
        if (!enterWritten(object, sizePosition))
            return false;
    }

    ++nesting_;
    const bool written = object->writeBinary(*this);
    --nesting_;
    if (!written) {
        setError(kStreamFailed, object->className());
        return false;
    }

    FStream& stream = getStream();
    // The size leaves out its own four bytes. With the field at offset 30 and the data ending at
    // 50, it is 50 - 34 = 16. The final seek returns to the end, or the next record would
    // overwrite this data.
    const int64_t sizeField = start_ + sizePosition;
    const int64_t end = stream.tell();
    const int64_t size = end - (sizeField + 4);
    if (size < 0 || size > std::numeric_limits<int32_t>::max()
        || stream.seek(sizeField, FStreamer::kSeekSet) != sizeField || !streamer.writeInt32(int32_t(size))
        || stream.seek(end, FStreamer::kSeekSet) != end) {
        setError(kStreamFailed, object->className());
        return false;
    }
    return true;
}

// ---- Reading: tables ----

void CmObjectArchive::enterClass(const ClassEntry& entry)
{
    auto at = std::lower_bound(classes_.begin(), classes_.end(), entry.position,
                               [](const ClassEntry& e, int32_t position) { return e.position < position; });
    // The same entry can be met again, so the first one listed under a position stays.
    if (at != classes_.end() && at->position == entry.position)
        return;
    try {
        if (classes_.size() == classes_.capacity())
            classes_.reserve(classes_.size() + kClassTableCapacity);
        classes_.insert(at, entry);
    } catch (const std::bad_alloc&) {
        setError(kStreamFailed);
    }
}

const CmObjectArchive::ClassEntry* CmObjectArchive::findClass(int32_t position) const
{
    // The pointer leads into the table and holds only until the table changes, so resolveClass
    // copies the entry at once.
    auto at = std::lower_bound(classes_.begin(), classes_.end(), position,
                               [](const ClassEntry& e, int32_t p) { return e.position < p; });
    return at != classes_.end() && at->position == position ? &*at : nullptr;
}

CmObjectArchive::ObjectEntry* CmObjectArchive::findObject(int32_t position)
{
    // Matches the exact position of a size field; a position inside an object's data finds
    // nothing.
    auto at = std::lower_bound(objects_.begin(), objects_.end(), position,
                               [](const ObjectEntry& e, int32_t p) { return e.position < p; });
    return at != objects_.end() && at->position == position ? &*at : nullptr;
}

void CmObjectArchive::removeObject(int32_t position)
{
    auto at = std::lower_bound(objects_.begin(), objects_.end(), position,
                               [](const ObjectEntry& e, int32_t p) { return e.position < p; });
    if (at == objects_.end() || at->position != position)
        return;
    // Copied first, because erase destroys the element. The releases come after it, when the table
    // no longer lists the object.
    const ObjectEntry entry = *at;
    objects_.erase(at);
    for (int32_t i = 0; i < entry.count; ++i)
        entry.object->release();
}

int16_t CmObjectArchive::getClassVersion(const char* className) const
{
    if (!className)
        return 0;
    // Gives the version stored in the stream, not the one the program now has. Entries of unknown
    // classes are passed over, and a class not met so far answers 0.
    for (const ClassEntry& entry : classes_) {
        if (entry.record && entry.record->className && std::strcmp(entry.record->className, className) == 0)
            return entry.version;
    }
    return 0;
}

int16_t CmObjectArchive::storedVersion(const CmStreamContext& archive, const MetaClass& record)
{
    // A context that is not an object archive keeps no class table, so the class's current version
    // stands in.
    auto* objectArchive = dynamic_cast<const CmObjectArchive*>(&archive);
    return objectArchive ? objectArchive->getClassVersion(record.className) : record.version;
}

bool CmObjectArchive::holdReference(CmObject* object)
{
    // The table is sorted by position, not address, so the search is linear. The added reference
    // belongs to the archive, which gives it up in its destructor; false means the object is not
    // in the table.
    for (ObjectEntry& entry : objects_) {
        if (entry.object == object) {
            object->addRef();
            ++entry.count;
            return true;
        }
    }
    return false;
}

// ---- Reading: records ----

bool CmObjectArchive::dataFits(int64_t dataStart, int32_t size) const
{
    // Compares the size with the room left. With limit_ 100 and data from 90, size 10 fits and 11
    // does not; a negative size is refused.
    return size >= 0 && dataStart <= limit_ && size <= limit_ - dataStart;
}

void CmObjectArchive::skipObject(ClassPart& part)
{
    FStream& stream = getStream();
    // Moves past the data so that the next record can still be read, then clears the record and
    // tag, which makes readRecord return null.
    const int64_t end = part.dataStart + part.size;
    if (!dataFits(part.dataStart, part.size) || stream.seek(end, FStreamer::kSeekSet) != end)
        setError(kStreamFailed);
    setError(kUnknownClass);
    part.record = nullptr;
    part.tag = kNullRecord;
}

int64_t CmObjectArchive::countRestOfRecord() const
{
    // Outside a record being read there is no rest to count. Inside one, limit_ is the end of that
    // record's data, set by readNewObject.
    if (isWriting() || nesting_ == 0)
        return -1;
    const int64_t here = getStream().tell();
    return here < 0 ? -1 : limit_ - here;
}

bool CmObjectArchive::skipRestOfRecord()
{
    if (isWriting() || nesting_ == 0)
        return false;
    FStream& stream = getStream();
    if (stream.tell() != limit_ && stream.seek(limit_, FStreamer::kSeekSet) != limit_) {
        setError(kStreamFailed);
        return false;
    }
    return true;
}

void CmObjectArchive::seekToEnd(const ClassPart& part)
{
    FStream& stream = getStream();
    // Brings the stream to the record's end whether readBinary took too few bytes or too many, so
    // the record after it starts at the right place.
    const int64_t end = part.dataStart + part.size;
    if (stream.tell() != end && stream.seek(end, FStreamer::kSeekSet) != end)
        setError(kStreamFailed);
}

bool CmObjectArchive::resolveClass(int32_t position, int32_t referencePosition, ClassEntry& resolved)
{
    FStream& stream = getStream();
    FStreamer& streamer = getStreamer();
    // The search moves the stream about, so each way out returns to this place, where the object's
    // data begins.
    const int64_t back = stream.tell();
    // Entries precede the references to them, so every step goes strictly backwards and a
    // chain of references cannot loop.
    while (true) {
        // Usually the entry is already listed. It is missing when it lay inside data that was
        // skipped, for instance members of an object of unknown class; then it is read from the
        // stream. A reference 0x80000014 met at 60 leads to position 20, where an entry tag ends
        // the search.
        if (const ClassEntry* entry = findClass(position)) {
            resolved = *entry;
            break;
        }
        if (position < 0 || position >= referencePosition
            || stream.seek(start_ + position, FStreamer::kSeekSet) != start_ + position)
            return stream.seek(back, FStreamer::kSeekSet), false;
        int32_t tag = 0;
        if (!streamer.readInt32(tag))
            return stream.seek(back, FStreamer::kSeekSet), false;
        if (tag == kClassEntryTag || tag == kBaseEntryTag) {
            char* name = streamer.readString8();
            int16_t version = 0;
            const bool complete = name && streamer.readInt16(version);
            const MetaClass* record = complete ? ClassFactory::instance()->findByName(name) : nullptr;
            std::free(name);
            if (!complete)
                return stream.seek(back, FStreamer::kSeekSet), false;
            // An unknown class is listed too, with a null record and version -1, so the next
            // reference to it needs no second search.
            resolved = {position, record, record ? version : int16_t(-1)};
            enterClass(resolved);
            break;
        }
        if (!isClassReference(tag))
            return stream.seek(back, FStreamer::kSeekSet), false;
        referencePosition = position;
        // The place pointed at holds a reference itself, so the search goes on from there, now
        // bounded by that place.
        position = int32_t(uint32_t(tag) & ~kClassReferenceBit);
    }
    return stream.seek(back, FStreamer::kSeekSet) == back;
}

bool CmObjectArchive::readClassPart(ClassPart& part)
{
    // On true, three outcomes are possible: a record, with the stream at its data; a positive tag,
    // a back reference; or neither, for a null record or one that was skipped. False means the
    // record could not be read or its size was invalid.
    part = ClassPart{};
    FStreamer& streamer = getStreamer();
    FStream& stream = getStream();
    int32_t position = relativePosition();
    int32_t tag = 0;
    if (position < 0 || !streamer.readInt32(tag)) {
        setError(kStreamFailed);
        return false;
    }
    // Base entries carry no size or data. They are only listed, so that their versions can be
    // asked for and later references find them. The position is taken again for each tag, as each
    // entry is listed under its own.
    while (tag == kBaseEntryTag) {
        char* name = streamer.readString8();
        if (!name) {
            setError(kStreamFailed);
            return false;
        }
        const MetaClass* record = ClassFactory::instance()->findByName(name);
        std::free(name);
        int16_t version = 0;
        if (!streamer.readInt16(version)) {
            setError(kStreamFailed);
            return false;
        }
        enterClass({position, record, record ? version : int16_t(-1)});
        position = relativePosition();
        if (position < 0 || !streamer.readInt32(tag)) {
            setError(kStreamFailed);
            return false;
        }
    }
    if (tag >= 0) {
        part.tag = tag;
        return true;
    }

    if (tag == kClassEntryTag) {
        char* name = streamer.readString8();
        int16_t version = 0;
        int32_t size = 0;
        if (!name || !streamer.readInt16(version) || !streamer.readInt32(size)) {
            std::free(name);
            setError(kStreamFailed);
            return false;
        }
        // Set before the class is looked up, because skipObject needs both to pass over an unknown
        // class's data.
        part.size = size;
        part.dataStart = stream.tell();
        const MetaClass* record = ClassFactory::instance()->findByName(name);
        if (!record) {
            // The name is reported before it is freed, as there is no class record to take it
            // from.
            setError(kUnknownClass, name);
            std::free(name);
            enterClass({position, nullptr, -1});
            skipObject(part);
            return true;
        }
        std::free(name);
        enterClass({position, record, version});
        if (!dataFits(part.dataStart, size)) {
            setError(kStreamFailed, record->className);
            return false;
        }
        part.record = record;
        part.version = version;
        part.tag = tag;
        return true;
    }

    int32_t size = 0;
    if (!streamer.readInt32(size)) {
        setError(kStreamFailed);
        return false;
    }
    if (size < 0) {
        setError(kNegativeSize);
        return false;
    }
    part.size = size;
    part.dataStart = stream.tell();
    if (!dataFits(part.dataStart, size)) {
        setError(kStreamFailed);
        return false;
    }
    ClassEntry entry{};
    // Fails both for a reference that leads to no class entry and for a class the program does not
    // know. The size is known by now, so either way the data can be skipped.
    if (!resolveClass(int32_t(uint32_t(tag) & ~kClassReferenceBit), position, entry) || !entry.record) {
        skipObject(part);
        return true;
    }
    part.record = entry.record;
    part.version = entry.version;
    part.tag = tag;
    return true;
}

const MetaClass* CmObjectArchive::readClass(int32_t& tag, int16_t& version)
{
    ClassPart part;
    const bool read = !isWriting() && readClassPart(part);
    // The tag lets a caller tell a back reference from a null record, as both come with a null
    // class. For a known class the stream is left at the start of its data.
    tag = read ? part.tag : kNullRecord;
    version = read ? part.version : 0;
    return read ? part.record : nullptr;
}

const MetaClass* CmObjectArchive::readClassOnly()
{
    ClassPart part;
    if (isWriting() || !readClassPart(part) || !part.record)
        return nullptr;
    // Skips the data, which is empty when writeClassOnly made the record. The version then stays
    // set for the caller.
    seekToEnd(part);
    setVersion(part.version);
    return part.record;
}

CmObject* CmObjectArchive::readNewObject(const ClassPart& part, const char* className)
{
    const MetaClass* record = part.record;
    FUnknown* made = record->create ? record->create() : nullptr;
    CmObject* object = toCmObject(made);
    // The factory may make something that is not a CmObject; its reference must still be given up.
    if (made && !object)
        made->release();
    // The nesting limit keeps deeply nested input from exhausting the stack. A refused record is
    // still passed over to its end, so reading can go on after it.
    if (!object || (className && !object->isTypeOf(className, true)) || nesting_ + getOpenLevels() >= kMaxNesting) {
        if (object)
            object->release();
        setError(kBadObject, record->className);
        seekToEnd(part);
        return nullptr;
    }

    // The same position the writer listed the object under. With start_ 100 and data at 134, the
    // size field is at 130, so the position is 30.
    const int32_t sizePosition = int32_t(part.dataStart - 4 - start_);
    try {
        auto at = std::lower_bound(objects_.begin(), objects_.end(), sizePosition,
                                   [](const ObjectEntry& e, int32_t p) { return e.position < p; });
        // Listed before its data is read, so that a reference back to it from inside that data is
        // found. The table takes over the creation reference.
        objects_.insert(at, {sizePosition, object, 1});
    } catch (const std::bad_alloc&) {
        object->release();
        setError(kStreamFailed, record->className);
        return nullptr;
    }

    const int16_t outerVersion = getVersion();
    const int64_t outerLimit = limit_;
    setVersion(part.version);
    // Nested records are now checked against this record's end, so a member cannot claim data
    // beyond its owner. Version and limit are put back afterwards, since nested reads change them.
    limit_ = part.dataStart + part.size;
    ++nesting_;
    beingRead_.push_back(object);
    const bool read = object->readBinary(*this);
    beingRead_.pop_back();
    --nesting_;
    limit_ = outerLimit;

    if (read) {
        // The caller's own reference, apart from the one the table keeps.
        object->addRef();
        seekToEnd(part);
        setVersion(outerVersion);
        return object;
    }
    // Takes the object out of the table, so later references to its position fail rather than
    // return a half-read object.
    removeObject(sizePosition);
    setError(kBadObject, record->className);
    seekToEnd(part);
    setVersion(outerVersion);
    return nullptr;
}

bool CmObjectArchive::isBeingRead(const CmObject* object) const
{
    // Back references can return an object whose readBinary is still running. This lets a caller
    // find out that its contents are not complete yet.
    return std::find(beingRead_.begin(), beingRead_.end(), object) != beingRead_.end();
}

CmObject* CmObjectArchive::readBackReference(int32_t tag, const char* className)
{
    ObjectEntry* entry = findObject(tag);
    if (!entry || (className && !entry->object->isTypeOf(className, true))) {
        setError(kBadObject, entry ? entry->object->className() : nullptr);
        return nullptr;
    }
    // The caller gets a reference of its own, as with a newly read object, and releases both kinds
    // alike.
    entry->object->addRef();
    return entry->object;
}

CmObject* CmObjectArchive::readObject(const char* className, bool)
{
    if (isWriting())
        return nullptr;
    // The second argument has no effect here: the tag in the stream decides between a new object
    // and a back reference.
    return readAgainstCleanResult([&] { return getResult() == 0 ? readRecord(className) : nullptr; });
}

CmObject* CmObjectArchive::readRecord(const char* className)
{
    ClassPart part;
    if (!readClassPart(part))
        return nullptr;
    if (part.record)
        return readNewObject(part, className);
    if (part.tag > 0)
        return readBackReference(part.tag, className);
    return nullptr;
}

// ---- Files ----

namespace {

IPtr<FNPath> binPath(const ConstString& fileName, int32_t folder, bool create)
{
    String name(fileName);
    const int32_t n = name.length();
    // The length test comes first, so n - 4 cannot be negative. "layout" becomes "layout.bin", and
    // "layout.bin" stays as it is.
    if (n < 4 || name.compareAt(n - 4, ConstString(".bin"), 4, true) != 0)
        name.append(ConstString(".bin"));
    auto path = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(name, folder, kFile, nullptr, create));
    if (path)
        path->setFileType(CmObjectArchive::binFileType());
    return path;
}

} // namespace

const FFileType& CmObjectArchive::binFileType()
{
    static const FFileType type(u"Tarvolund BIN File", u"DATA", u"bin", nullptr, nullptr);
    return type;
}

bool CmObjectArchive::saveObjectToFile(const ConstString& fileName, const CmObject& object)
{
    IPtr<FNPath> path = binPath(fileName, kUserSettingsFolder, true);
    if (!path)
        return false;
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.createStream(path.get(), kStreamWrite, nullptr);
    if (!stream)
        return false;
    bool written;
    {
        CmObjectArchive archive(*stream, true);
        // Calls writeBinary directly, so the file starts with the object's data, without class,
        // version or size. loadObjectFromFile must therefore be given an object of the matching
        // type.
        written = object.writeBinary(archive) && archive.getResult() == 0;
    }
    // A stream that did not write everything must not replace the file that is there.
    if (!written) {
        if (stream->isTypeOf("FFileStream", true))
            static_cast<FFileStream*>(stream)->discard();
        files.closeStream(stream);
        return false;
    }
    // The archive above has gone out of scope by now, as it works on this stream. Saving counts as
    // done only if closing succeeds too.
    return files.closeStream(stream);
}

bool CmObjectArchive::loadObjectFromFile(const ConstString& fileName, CmObject& object)
{
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = nullptr;
    // The user's own file comes first; the one in the program folder serves when that cannot be
    // opened.
    for (const int32_t folder : {int32_t(kUserSettingsFolder), int32_t(kProgramFolder)}) {
        IPtr<FNPath> path = binPath(fileName, folder, false);
        if (path && (stream = files.openStream(path.get(), kStreamRead, nullptr)))
            break;
    }
    if (!stream)
        return false;
    bool read;
    {
        CmObjectArchive archive(*stream, false);
        // Less strict than saving: members of unknown classes or bad records do not fail the load
        // by themselves, but a stream failure does. On false the object may already be partly
        // filled.
        read = object.readBinary(archive) && archive.getResult() != kStreamFailed;
    }
    files.closeStream(stream);
    return read;
}

bool CmObjectArchive::removeFile(const ConstString& fileName)
{
    // Touches the user settings folder alone. A file of the same name in the program folder stays,
    // and the next load finds that one.
    IPtr<FNPath> path = binPath(fileName, kUserSettingsFolder, false);
    return path && FNFileSystem::instance().deleteFile(path.get());
}

bool CmObjectArchive::renameFile(const ConstString& from, const ConstString& to)
{
    IPtr<FNPath> source = binPath(from, kUserSettingsFolder, false);
    IPtr<FNPath> target = binPath(to, kUserSettingsFolder, false);
    // Only the new name is passed on, with its .bin ending.
    return source && target && FNFileSystem::instance().rename(source.get(), target->getName());
}

bool CmObjectArchive::fileExists(const ConstString& fileName)
{
    // Looks in the user settings folder alone, so it can answer false where loadObjectFromFile
    // would still find a file in the program folder.
    IPtr<FNPath> path = binPath(fileName, kUserSettingsFolder, false);
    return path && FNFileSystem::instance().exists(path.get());
}

} // namespace vorn
