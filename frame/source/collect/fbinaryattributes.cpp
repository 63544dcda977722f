// The binary attribute format: sets, typed records, object records and references.
#include "collect/fbinaryattributes.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/streambytes.h"
#include "base/textconvert.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fattrlist.h"
#include "collect/fmemorystream.h"
#include "collect/fsetwalk.h"
#include "collect/fstoredobject.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace vorn {

namespace {

enum SubTag : int16_t
{
    kOldObjectList = 1,
    kIntList = 2,
    kFloatList = 3,
    kStringList = 4,
    kSubList = 5,
    kSubSet = 6,
    kBytes = 7,
    kOldObject = 8,
    kObjectRecord = 20,
    kObjectReference = 21,
    kUtf8StringList = 41,
    kOldClassObjectList = 101,
    kOldClassObject = 108,
    kObjectList = 201,
};

constexpr uint16_t kKindMask = 0x030F;
constexpr int32_t kAppend = FAttributeValue::kCreateAppend;
constexpr int32_t kFailedObjectRead = CmStreamContext::kStreamFailed;

bool isBinaryValue(const CmObject* object)
{
    return object->isTypeOf("CmBuffer", true) || object->isTypeOf("FAttrBuffer", true) ||
           object->isTypeOf("FMemoryStream", true);
}

// A reference stands for its target; an unresolved one for itself, so that its ID is kept.
CmObject* standIn(CmObject* object)
{
    if (object && object->isTypeOf("FXmlReference", true)) {
        auto* reference = static_cast<FXmlReference*>(object);
        return reference->getTarget() ? static_cast<CmObject*>(reference->getTarget()) : object;
    }
    return object;
}

// Writes the text as an archived string when the reader can take it back: the count, an 8-bit
// text's bytes and terminator or a 16-bit text's UTF-8 and four bytes, must not pass
// kMaxArchivedStringBytes. A longer text would leave a set that fails to read as a whole.
bool writeReadableText(FStreamer& out, const ConstString& text)
{
    const int64_t length = text.length();
    if (length > 0 && text.rawBuffer()) {
        if (!text.isWide() && length + 1 > kMaxArchivedStringBytes)
            return false;
        // A unit gives one to three UTF-8 bytes: only texts near the limit are counted.
        if (text.isWide() && length * 3 + 4 > kMaxArchivedStringBytes) {
            const auto* wide = static_cast<const char16_t*>(text.rawBuffer());
            const int32_t bytes = length + 4 > kMaxArchivedStringBytes
                                      ? 0
                                      : wideToMultiByte(kCodePageUtf8, wide, int32_t(length), nullptr, 0);
            if (bytes <= 0 || bytes + 4 > kMaxArchivedStringBytes)
                return false;
        }
    }
    return writeArchivedString(out, text);
}

// A text of a 4 or 41 list as 16-bit: marked texts are 16-bit already.
bool widen(String& text, uint32_t codePage)
{
    if (text.isWide() || text.isEmpty())
        return true;
    const char* bytes = text.text8();
    const int32_t units = multiByteToWide(codePage, bytes, -1, nullptr, 0);
    if (units < 1)
        return false;
    char16_t* wide = static_cast<char16_t*>(std::malloc(size_t(units) * sizeof(char16_t)));
    if (!wide)
        return false;
    if (multiByteToWide(codePage, bytes, -1, wide, units) < 1) {
        std::free(wide);
        return false;
    }
    text.take(wide, true);
    return true;
}

// Gathers small writes and hands them to the target in blocks, in the target's byte order, so
// that a record of a few bytes costs a copy and not a stream call; whatever stays gathered goes
// out on flush. Once the target takes fewer bytes than it is handed, the stage writes nothing
// more, so that the stream holds no gap, and flush answers false from then on.
class StagedStreamer final : public FStreamer
{
public:
    explicit StagedStreamer(FStreamer& target) : FStreamer(target.getByteOrder()), target_(target) {}
    StagedStreamer(const StagedStreamer&) = delete;
    StagedStreamer& operator=(const StagedStreamer&) = delete;

    int64_t readRaw(void*, int64_t) override { return 0; }
    int64_t writeRaw(const void* buffer, int64_t size) override
    {
        if (!buffer || size <= 0)
            return 0;
        if (size > int64_t(sizeof(staged_) - fill_)) {
            if (!flush())
                return 0;
            // A block larger than the stage goes out as it is.
            if (size > int64_t(sizeof(staged_)))
                return handOn(buffer, size);
        }
        if (failed_)
            return 0;
        copyStreamBytes(staged_ + fill_, buffer, size_t(size));
        fill_ += size_t(size);
        return size;
    }
    int64_t seek(int64_t position, int32_t mode) override
    {
        flush();
        return target_.seek(position, mode);
    }
    int64_t tell() override { return target_.tell() + int64_t(fill_); }

    // Hands the gathered bytes to the target; false when they, or any earlier, fell short.
    bool flush()
    {
        if (fill_ > 0)
            handOn(staged_, int64_t(fill_));
        fill_ = 0;
        return !failed_;
    }

private:
    int64_t handOn(const void* buffer, int64_t size)
    {
        const int64_t written = target_.writeRaw(buffer, size);
        failed_ = written != size;
        return written;
    }

    FStreamer& target_;
    size_t fill_ = 0;
    bool failed_ = false;
    uint8_t staged_[8192];
};

// Reads the n entries of an integer or float list record into the set. The first entry finds or
// makes the list of the name as appending does; the others go straight into that list, without a
// search of the set's attributes for each. Kept out of the frame of the recursive reading of
// nested sets, which deeply nested records must not make larger.
[[gnu::noinline]] bool readNumberList(FStreamer& streamer, FAttributes& set, const String& name, bool integers,
                                      int32_t n)
{
    CmObject* list = nullptr;
    for (int32_t k = 0; k < n; ++k) {
        if (integers) {
            int64_t value = 0;
            if (!streamer.readInt64(value) ||
                !(list ? static_cast<FIntList*>(list)->add(value) : set.addInt(name, value)))
                return false;
        } else {
            double value = 0;
            if (!streamer.readDouble(value) ||
                !(list ? static_cast<FFloatList*>(list)->add(value) : set.addFloat(name, value)))
                return false;
        }
        if (!list)
            list = set.find(name)->getObject();
    }
    return true;
}

} // namespace

FAttributesBinaryArchive::FAttributesBinaryArchive(FStreamer& streamer, int32_t mode, CmStreamContext* objectArchive)
    : streamer_(streamer), objectArchive_(objectArchive)
{
}

bool FAttributesBinaryArchive::writeAttributes(FAttributes& set)
{
    WrittenTable written;
    FSetWalk walk;
    StagedStreamer out(streamer_);
    const bool stored = writeSet(out, set, written, walk, 0);
    return out.flush() && stored;
}

bool FAttributesBinaryArchive::writeSet(FStreamer& out, FAttributes& set, WrittenTable& written, FSetWalk& walk,
                                        int32_t depth)
{
    if (depth > kMaxDepth || walk.enter(set) != FSetWalk::kEntered)
        return false;
    const bool done = writeRecords(out, set, written, walk, depth);
    walk.leave(set);
    return done;
}

bool FAttributesBinaryArchive::writeRecords(FStreamer& out, FAttributes& set, WrittenTable& written, FSetWalk& walk,
                                            int32_t depth)
{
    const int32_t count = set.countAttributes();
    out.writeInt32(count);
    for (int32_t i = 0; i < count; ++i) {
        FStringIDAttribute* attribute = set.attributeAt(i);
        if (!writeReadableText(out, attribute->getName()))
            return false;
        const uint16_t kind = attribute->getFlags() & kKindMask;
        out.writeInt16u(kind);
        switch (kind) {
        case FAttributeValue::kInteger:
            out.writeInt64(attribute->getInt());
            break;
        case FAttributeValue::kFloat:
            out.writeDouble(attribute->getFloat());
            break;
        case FAttributeValue::kString:
            if (!writeReadableText(out, attribute->getText()))
                return false;
            break;
        case FAttributeValue::kObject: {
            CmObject* object = attribute->getObject();
            if (object && object->isTypeOf("FAttributes", true)) {
                out.writeInt16(kSubSet);
                if (!writeSet(out, *static_cast<FAttributes*>(object), written, walk, depth + 1))
                    return false;
            } else if (object && object->isTypeOf("FAttrList", true)) {
                auto* list = static_cast<FAttrList*>(object);
                list->rewind();
                const int32_t n = list->count();
                if (list->isTypeOf("FObjectList", true)) {
                    out.writeInt16(kObjectList);
                    out.writeInt32(n);
                    for (int32_t k = 0; k < n; ++k) {
                        CmObject* entry = standIn(static_cast<FObjectList*>(list)->at(k));
                        if (entry && !entry->isTypeOf("FXmlReference", true) && !written.objects.count(entry)) {
                            out.writeInt16(kObjectRecord);
                            if (!writeObjectRecord(out, entry, written, walk, depth + 1))
                                return false;
                        } else {
                            out.writeInt16(kObjectReference);
                            out.writeInt64u(written.numbers.idOf(entry));
                        }
                    }
                } else if (list->isTypeOf("FSubList", true)) {
                    out.writeInt16(kSubList);
                    out.writeInt32(n);
                    auto* sub = static_cast<FSubList*>(list);
                    for (int32_t k = 0; k < n; ++k) {
                        FAttributes* member = sub->at(k);
                        if (!member) {
                            out.writeInt32(0);
                        } else if (!writeSet(out, *member, written, walk, depth + 1)) {
                            return false;
                        }
                    }
                } else if (list->isTypeOf("FIntList", true)) {
                    out.writeInt16(kIntList);
                    out.writeInt32(n);
                    for (int32_t k = 0; k < n; ++k)
                        out.writeInt64(static_cast<FIntList*>(list)->at(k));
                } else if (list->isTypeOf("FFloatList", true)) {
                    out.writeInt16(kFloatList);
                    out.writeInt32(n);
                    for (int32_t k = 0; k < n; ++k)
                        out.writeDouble(static_cast<FFloatList*>(list)->at(k));
                } else if (list->isTypeOf("FStringList", true)) {
                    out.writeInt16(kStringList);
                    out.writeInt32(n);
                    for (int32_t k = 0; k < n; ++k) {
                        const char16_t* entry = static_cast<FStringList*>(list)->at(k);
                        if (!writeReadableText(out, ConstString(entry ? entry : u"")))
                            return false;
                    }
                } else {
                    // An unknown list kind has no record: an object reference to nothing.
                    out.writeInt16(kObjectReference);
                    out.writeInt64u(0);
                }
                list->rewind();
            } else if (object && isBinaryValue(object)) {
                const void* data = nullptr;
                uint32_t size = 0;
                // The format counts the bytes in 32 signed bits: a larger value cannot go out whole.
                if (!FAttributes::binaryOf(attribute, data, size) || size > uint32_t(INT32_MAX))
                    return false;
                const int32_t bytes = int32_t(size);
                out.writeInt16(kBytes);
                out.writeInt32(bytes);
                if (bytes > 0)
                    out.writeRaw(data, bytes);
            } else {
                CmObject* target = standIn(object);
                if (!target || target->isTypeOf("FXmlReference", true) || written.objects.count(target)) {
                    out.writeInt16(kObjectReference);
                    out.writeInt64u(written.numbers.idOf(target));
                } else {
                    out.writeInt16(kObjectRecord);
                    if (!writeObjectRecord(out, target, written, walk, depth + 1))
                        return false;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

bool FAttributesBinaryArchive::writeObjectRecord(FStreamer& out, CmObject* object, WrittenTable& written,
                                                 FSetWalk& walk, int32_t depth)
{
    written.objects.insert(object);
    IPtr<FAttributes> set;
    String className;
    const uint64_t id = written.numbers.idOf(object);
    CmObject* live = object;
    if (object->isTypeOf("FXmlInstance", true)) {
        auto* instance = static_cast<FXmlInstance*>(object);
        if (FAttributes* stored = instance->getAttributes()) {
            set = stored;
            className = instance->getClassName();
            live = nullptr;
        } else if (!(live = instance->getObject())) {
            return false;
        }
    }
    if (live) {
        set = IPtr<FAttributes>::adopt(new FAttributes);
        if (!live->store(*set))
            return false;
        className = storedClassName(*live);
    }
    out.writeString8(className.text8());
    out.writeInt64u(id);
    return writeSet(out, *set, written, walk, depth + 1);
}

bool FAttributesBinaryArchive::readAttributes(FAttributes& set)
{
    FXmlIdTable table;
    return readSet(set, table, 0) && table.resolvePending();
}

bool FAttributesBinaryArchive::readSet(FAttributes& set, FXmlIdTable& table, int32_t depth)
{
    if (depth > kMaxDepth)
        return false;
    int32_t count = 0;
    if (!streamer_.readInt32(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        // Names and texts, and their 16-bit forms, are read into buffers kept for the whole read and
        // handed on as views: the set copies them, so the only allocations are the set's own. A name
        // that cannot be read stays empty, as in every earlier version.
        ArchivedBytes nameBytes;
        const bool nameRead = readArchivedBytes(streamer_, nameBuffer_, nameBytes);
        const char16_t* wideName = nameRead && nameBytes.utf8 ? widened(nameBytes, wideNameBuffer_) : nullptr;
        const ConstString name = nameBytes.utf8 ? ConstString(wideName ? wideName : u"") : ConstString(nameBytes.text);
        uint16_t kind = 0;
        if (!streamer_.readInt16u(kind))
            return false;
        switch (kind) {
        case FAttributeValue::kInteger: {
            int64_t value = 0;
            if (!streamer_.readInt64(value) || !set.setInt(name, value, kAppend))
                return false;
            break;
        }
        case FAttributeValue::kFloat: {
            double value = 0;
            if (!streamer_.readDouble(value) || !set.setFloat(name, value, kAppend))
                return false;
            break;
        }
        case FAttributeValue::kString: {
            ArchivedBytes text;
            if (!readArchivedBytes(streamer_, valueBuffer_, text))
                return false;
            if (text.length == 0)
                break;
            if (text.utf8) {
                const char16_t* wide = widened(text, wideValueBuffer_);
                if (!wide)
                    return false;
                if (*wide && !set.setString16(name, wide, true, kAppend))
                    return false;
            } else if (!set.setString8(name, text.text, true, kAppend)) {
                return false;
            }
            break;
        }
        case FAttributeValue::kObject:
            // The name outlives the buffer, which the nested records use again.
            if (!readObjectValue(set, String(name), table, depth))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

const char16_t* FAttributesBinaryArchive::widened(const ArchivedBytes& bytes, std::vector<char16_t>& buffer)
{
    if (bytes.length == 0)
        return u"";
    // A UTF-8 text never has more 16-bit units than bytes: one pass converts it.
    try {
        if (buffer.size() < size_t(bytes.length) + 1)
            buffer.resize(size_t(bytes.length) + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const int32_t units = multiByteToWide(kCodePageUtf8, bytes.text, bytes.length, buffer.data(), bytes.length);
    if (units <= 0)
        return nullptr;
    buffer[size_t(units)] = 0;
    return buffer.data();
}

bool FAttributesBinaryArchive::readObjectValue(FAttributes& set, const String& name, FXmlIdTable& table, int32_t depth)
{
    int16_t tag = 0;
    if (!streamer_.readInt16(tag))
        return false;
    switch (tag) {
    case kSubSet: {
        // A sub-set that cannot be read leaves the stream inside it: what follows cannot be read
        // in place either, so the whole read fails.
        auto* sub = new (std::nothrow) FAttributes;
        if (!sub)
            return false;
        if (!readSet(*sub, table, depth + 1)) {
            sub->release();
            return false;
        }
        if (!set.setObject(name, sub, true, 0)) {
            sub->release();
            return false;
        }
        return true;
    }
    case kSubList: {
        int32_t n = 0;
        if (!streamer_.readInt32(n))
            return false;
        auto* list = new (std::nothrow) FSubList;
        if (!list)
            return false;
        if (!set.setObject(name, list, true, kAppend)) {
            list->release();
            return false;
        }
        for (int32_t k = 0; k < n; ++k) {
            auto* member = new (std::nothrow) FAttributes;
            if (!member)
                return false;
            if (!readSet(*member, table, depth + 1) || !list->add(member)) {
                member->release();
                return false;
            }
        }
        return true;
    }
    case kIntList:
    case kFloatList: {
        int32_t n = 0;
        return streamer_.readInt32(n) && readNumberList(streamer_, set, name, tag == kIntList, n);
    }
    case kStringList:
    case kUtf8StringList: {
        int32_t n = 0;
        if (!streamer_.readInt32(n))
            return false;
        auto* list = new (std::nothrow) FStringList(true);
        if (!list)
            return false;
        if (!set.setObject(name, list, true, kAppend)) {
            list->release();
            return false;
        }
        const uint32_t codePage = tag == kStringList ? kCodePageSystem : kCodePageUtf8;
        for (int32_t k = 0; k < n; ++k) {
            String text;
            if (!readArchivedString(streamer_, text))
                return false;
            if (!widen(text, codePage) || !list->add(text.isEmpty() ? u"" : text.text16()))
                return false;
        }
        return true;
    }
    case kBytes: {
        int32_t size = 0;
        if (!streamer_.readInt32(size) || size < 0)
            return false;
        auto stream = IPtr<FMemoryStream>::adopt(new (std::nothrow) FMemoryStream);
        if (!stream)
            return false;
        // The bytes are taken as they arrive, so a damaged count claims no more than is there.
        // The chunk is the reader's, not this frame's: this frame recurs with the nesting.
        try {
            chunk_.resize(kChunkSize);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int32_t left = size; left > 0;) {
            const int32_t n = left < kChunkSize ? left : kChunkSize;
            if (streamer_.readRaw(chunk_.data(), n) != n || stream->writeRaw(chunk_.data(), n) != n)
                return false;
            left -= n;
        }
        // The set keeps the bytes as long as it lives: the block the growth left is cut to them.
        stream->trimCapacity();
        stream->rewind();
        if (!set.setObject(name, stream.get(), true, kAppend))
            return false;
        stream.detach();
        return true;
    }
    case kObjectRecord: {
        FXmlInstance* instance = readObjectRecord(table, depth + 1);
        if (!instance)
            return false;
        if (!set.setObject(name, instance, true, kAppend)) {
            instance->release();
            return false;
        }
        return true;
    }
    case kObjectReference: {
        uint64_t id = 0;
        if (!streamer_.readInt64u(id))
            return false;
        auto* reference = new (std::nothrow) FXmlReference(id);
        if (!reference)
            return false;
        const bool kept = table.addPending(reference) && set.setObject(name, reference, true, kAppend);
        if (!kept)
            reference->release();
        return kept;
    }
    case kObjectList: {
        int32_t n = 0;
        if (!streamer_.readInt32(n))
            return false;
        auto* list = new (std::nothrow) FObjectList(true);
        if (!list)
            return false;
        if (!set.setObject(name, list, true, kAppend)) {
            list->release();
            return false;
        }
        for (int32_t k = 0; k < n; ++k) {
            int16_t entryTag = 0;
            if (!streamer_.readInt16(entryTag))
                return false;
            CmObject* entry = nullptr;
            if (entryTag == kObjectRecord) {
                if (!(entry = readObjectRecord(table, depth + 1)))
                    return false;
            } else if (entryTag == kObjectReference) {
                uint64_t id = 0;
                if (!streamer_.readInt64u(id))
                    return false;
                auto* reference = new (std::nothrow) FXmlReference(id);
                if (!reference)
                    return false;
                if (!table.addPending(reference)) {
                    reference->release();
                    return false;
                }
                entry = reference;
            }
            if (entry && !list->add(entry)) {
                entry->release();
                return false;
            }
        }
        return true;
    }
    case kOldObjectList:
    case kOldObject: {
        if (!objectArchive_)
            return false;
        int32_t n = 1;
        if (tag == kOldObjectList && !streamer_.readInt32(n))
            return false;
        FObjectList* list = nullptr;
        if (tag == kOldObjectList) {
            list = new (std::nothrow) FObjectList(true);
            if (!list)
                return false;
            if (!set.setObject(name, list, true, kAppend)) {
                list->release();
                return false;
            }
        }
        // The sets open here count against the object archive's nesting, and the objects'
        // own sets start again at depth 0: so the two limits add instead of multiplying.
        const CmStreamContext::LevelScope open(*objectArchive_, depth + 1);
        for (int32_t k = 0; k < n; ++k) {
            CmObject* object = objectArchive_->readHeldObject("CmObject", true);
            if (!object) {
                if (objectArchive_->getResult() == kFailedObjectRead)
                    return false;
                // Passed over: the refusal stays the archive's result for the caller to see.
                continue;
            }
            const bool kept = list ? list->add(object) : set.setObject(name, object, true, 0);
            if (!kept) {
                object->release();
                return false;
            }
        }
        return true;
    }
    case kOldClassObjectList:
    case kOldClassObject: {
        int32_t n = 1;
        if (tag == kOldClassObjectList && !streamer_.readInt32(n))
            return false;
        FObjectList* list = nullptr;
        if (tag == kOldClassObjectList) {
            list = new (std::nothrow) FObjectList(true);
            if (!list)
                return false;
            if (!set.setObject(name, list, true, kAppend)) {
                list->release();
                return false;
            }
        }
        for (int32_t k = 0; k < n; ++k) {
            String className;
            if (!readArchivedString(streamer_, className) && list)
                return false;
            auto stored = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
            if (!stored || !readSet(*stored, table, depth + 1))
                return false;
            CmObject* object = restoredObject(className, *stored);
            if (list) {
                // The list holds no null: an entry without an object is a reference to nothing,
                // as a null entry of an object list reads back from its own record, so that the
                // entries after it keep their positions.
                CmObject* entry = object ? object : new (std::nothrow) FXmlReference(uint64_t(0));
                if (!entry || !list->add(entry)) {
                    if (entry)
                        entry->release();
                    return false;
                }
            } else if (object && !set.setObject(name, object, true, kAppend)) {
                object->release();
                return false;
            }
        }
        return true;
    }
    default:
        // An unknown sub-tag has no body: the record ends here.
        return true;
    }
}

CmObject* FAttributesBinaryArchive::restoredObject(const String& className, const FAttributes& set)
{
    ClassFactory* factory = ClassFactory::instance(!isShuttingDown());
    if (!factory || className.isEmpty())
        return nullptr;
    FUnknown* made = factory->createInstanceByName(className.text8());
    CmObject* object = toCmObject(made);
    if (!object) {
        if (made)
            made->release();
        return nullptr;
    }
    if (!object->restore(set)) {
        object->release();
        return nullptr;
    }
    return object;
}

FXmlInstance* FAttributesBinaryArchive::readObjectRecord(FXmlIdTable& table, int32_t depth)
{
    String className;
    uint64_t id = 0;
    if (!readArchivedString(streamer_, className) || !streamer_.readInt64u(id))
        return nullptr;
    if (!table.beginCopy())
        return nullptr;
    auto* stored = new (std::nothrow) FAttributes;
    if (!stored) {
        table.endCopy(nullptr, false);
        return nullptr;
    }
    if (!readSet(*stored, table, depth + 1)) {
        table.endCopy(nullptr, false);
        stored->release();
        return nullptr;
    }
    auto* instance = new (std::nothrow) FXmlInstance(id, className, stored);
    if (!instance) {
        table.endCopy(nullptr, false);
        stored->release();
        return nullptr;
    }
    // The references to it are resolved through the table: one it cannot hold would lose them.
    // Every record is a value of the set it lies in.
    if (!table.endCopy(instance, true)) {
        instance->release();
        return nullptr;
    }
    return instance;
}

bool FAttributes::writeBinary(CmStreamContext& archive) const
{
    FAttributesBinaryArchive binary(archive.getStreamer(), FAttributesBinaryArchive::kInsideObjectArchive, &archive);
    // Writing walks the lists through their read positions, which are left at 0.
    return binary.writeAttributes(const_cast<FAttributes&>(*this));
}

bool FAttributes::readBinary(CmStreamContext& archive)
{
    FAttributesBinaryArchive binary(archive.getStreamer(), FAttributesBinaryArchive::kStandalone, &archive);
    return binary.readAttributes(*this);
}

} // namespace vorn
