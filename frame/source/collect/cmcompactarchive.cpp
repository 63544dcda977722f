// The compact object archive and its address and index keys.
#include "collect/cmcompactarchive.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmassociation.h"
#include "collect/fstream.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace vorn {

namespace {

constexpr int32_t kNullRecord = 0;
constexpr int32_t kNewClass = -1;
constexpr uint32_t kClassTag = 0x80000000u;
constexpr size_t kTableStep = 4096;

// Counts one level of object nesting for the length of a scope.
class NestingScope
{
public:
    explicit NestingScope(int32_t& nesting) : nesting_(nesting) { ++nesting_; }
    ~NestingScope() { --nesting_; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    int32_t& nesting_;
};

} // namespace

int32_t FPointer::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FPointer", true))
        return CmObject::compare(other);
    const auto a = reinterpret_cast<uintptr_t>(pointer_);
    const auto b = reinterpret_cast<uintptr_t>(static_cast<const FPointer*>(other)->pointer_);
    return a < b ? -1 : (a > b ? 1 : 0);
}

CmCompactObjectArchive::CmCompactObjectArchive(FStream& stream, int32_t mode, IStreamErrorListener* listener)
    : CmStreamContext(stream, mode, listener)
{
    if (isWriting()) {
        written_ = new CmBTreeDictionary(3);
        written_->setOwnership(CmContainer::kTakesOver);
        return;
    }
    try {
        table_.reserve(kTableStep);
    } catch (const std::bad_alloc&) {
    }
    append({0, nullptr, nullptr});
}

CmCompactObjectArchive::~CmCompactObjectArchive()
{
    if (written_)
        written_->release();
    for (CmObject* object : retained_)
        object->release();
    for (const Entry& entry : table_) {
        if (entry.object)
            entry.object->release();
    }
}

bool CmCompactObjectArchive::append(const Entry& entry)
{
    try {
        if (table_.size() == table_.capacity())
            table_.reserve(table_.size() + kTableStep);
        table_.push_back(entry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CmCompactObjectArchive::enter(const void* address)
{
    auto* key = new (std::nothrow) FPointer(address);
    auto* number = new (std::nothrow) FIndex(nextNumber_);
    if (!key || !number || !written_->add(key, number)) {
        if (key)
            key->release();
        if (number)
            number->release();
        return false;
    }
    ++nextNumber_;
    return true;
}

int32_t CmCompactObjectArchive::numberOf(const void* address) const
{
    const FPointer key(address);
    const CmObject* found = written_->lookup(&key);
    return found ? static_cast<const FIndex*>(found)->getIndex() : 0;
}

bool CmCompactObjectArchive::writeClass(const MetaClass* record)
{
    if (!record || !written_)
        return false;
    FStreamer& streamer = getStreamer();
    if (const int32_t number = numberOf(record))
        return streamer.writeInt32(int32_t(uint32_t(number) | kClassTag));
    if (!streamer.writeInt32(kNewClass) || !streamer.writeString8(record->persistentName)
        || !streamer.writeInt16(record->version))
        return false;
    return enter(record);
}

bool CmCompactObjectArchive::writeObject(const CmObject* object, bool shared)
{
    if (!written_)
        return false;
    FStreamer& streamer = getStreamer();
    if (!object)
        return streamer.writeInt32(kNullRecord);
    if (shared) {
        // The reader refuses a reference to an object it is still reading, so a cycle would
        // make a file that cannot be read back.
        if (const int32_t number = numberOf(object))
            return !isBeingWritten(object) && streamer.writeInt32(number);
    }
    if (nesting_ >= kMaxNesting)
        return false;
    NestingScope scope(nesting_);
    if (!writeClass(object->getMetaClass()))
        return false;
    if (!shared)
        return object->writeBinary(*this);
    auto* held = const_cast<CmObject*>(object);
    try {
        retained_.push_back(held);
        beingWritten_.push_back(object);
    } catch (const std::bad_alloc&) {
        return false;
    }
    held->addRef();
    const bool written = enter(object) && object->writeBinary(*this);
    beingWritten_.pop_back();
    return written;
}

bool CmCompactObjectArchive::isBeingWritten(const CmObject* object) const
{
    return std::find(beingWritten_.begin(), beingWritten_.end(), object) != beingWritten_.end();
}

const MetaClass* CmCompactObjectArchive::readClass(int32_t& tag, int16_t& version)
{
    version = 0;
    tag = 0;
    FStreamer& streamer = getStreamer();
    if (!streamer.readInt32(tag)) {
        setError(kStreamFailed);
        return nullptr;
    }
    if (tag == kNullRecord || tag > 0)
        return nullptr;
    if (tag == kNewClass) {
        char* name = streamer.readString8();
        if (!name) {
            setError(kStreamFailed);
            return nullptr;
        }
        const ClassFactory* factory = ClassFactory::instance();
        const MetaClass* record = factory ? factory->findByName(name) : nullptr;
        std::free(name);
        int16_t readVersion = 0;
        if (!streamer.readInt16(readVersion)) {
            setError(kStreamFailed);
            return nullptr;
        }
        if (!append({readVersion, record, nullptr})) {
            setError(kStreamFailed);
            return nullptr;
        }
        version = record ? readVersion : 0;
        return record;
    }
    const size_t index = uint32_t(tag) & ~kClassTag;
    if (index >= table_.size() || !table_[index].record)
        return nullptr;
    version = table_[index].version;
    return table_[index].record;
}

CmObject* CmCompactObjectArchive::readBackReference(int32_t tag, const char* className)
{
    if (tag > 0 && size_t(tag) < table_.size()) {
        CmObject* object = table_[size_t(tag)].object;
        if (object && (!className || object->isTypeOf(className, true))) {
            object->addRef();
            return object;
        }
    }
    setError(kUnknownObject);
    return nullptr;
}

CmObject* CmCompactObjectArchive::readObject(const char* className, bool shared)
{
    if (isWriting())
        return nullptr;
    return readAgainstCleanResult([&] { return readRecord(className, shared); });
}

CmObject* CmCompactObjectArchive::readRecord(const char* className, bool shared)
{
    int32_t tag = 0;
    int16_t version = 0;
    const MetaClass* record = readClass(tag, version);
    if (!record) {
        if (getResult() == kStreamFailed || tag == kNullRecord)
            return nullptr;
        return readBackReference(tag, className);
    }

    FUnknown* made = record->create ? record->create() : nullptr;
    CmObject* object = toCmObject(made);
    if (made && !object)
        made->release();
    // The entry is made also for an object that could not be made, so that the numbers of
    // the records behind it stay aligned.
    const size_t entry = table_.size();
    if (shared && !append({0, nullptr, nullptr})) {
        if (object)
            object->release();
        setError(kStreamFailed);
        return nullptr;
    }
    if (!object) {
        setError(kUnknownObject);
        return nullptr;
    }
    if (nesting_ + getOpenLevels() >= kMaxNesting) {
        object->release();
        setError(kStreamFailed);
        return nullptr;
    }
    NestingScope scope(nesting_);

    const int16_t outerVersion = getVersion();
    setVersion(version);
    const bool read = object->readBinary(*this);
    setVersion(outerVersion);
    if (!read) {
        object->release();
        setError(kStreamFailed);
        return nullptr;
    }
    // Entered only once its data is read: a record inside it that refers back to it finds an
    // empty entry and is refused, so no object can come to hold itself.
    if (shared) {
        object->addRef();
        table_[entry].object = object;
    }
    if (className && !object->isTypeOf(className, true)) {
        object->release();
        setError(kUnknownObject);
        return nullptr;
    }
    return object;
}

} // namespace vorn
