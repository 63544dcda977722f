// Helpers of the attribute tests: a probe object that counts its destructions and clones, a
// component that saves itself through IPersistent, a minimal object archive over a memory
// stream (a record is the persistent class name as a length-prefixed text, 0 for a null object,
// then the object's own form) and stored copies.
#pragma once

#include "base/classfactory.h"
#include "base/iattributes.h"
#include "base/ipersistent.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fstoredobject.h"
#include "collect/fxmlattributearchive.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorn::test {

// A component that keeps one level through IPersistent; made by the class registry from its
// identifier, which is its own: every test binary that includes this header registers it.
class Keeper : public FObject, public IPersistent
{
public:
    static const FUID& classId()
    {
        static const FUID id = FUID::fromInts(0x2A3B4C5D, 0x6E7F4011, 0x92A3B4C5, 0xD6E7F809);
        return id;
    }
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IPersistent>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    tresult getClassID(uint8_t* buffer) override
    {
        if (failClassId)
            return kResultFalse;
        classId().toTUID(buffer);
        return kResultOk;
    }
    tresult saveAttributes(IAttributes* attributes) override
    {
        if (failSave)
            return kResultFalse;
        FVariant value;
        value.setInt(level);
        return attributes->set("Level", value);
    }
    tresult loadAttributes(IAttributes* attributes) override
    {
        FVariant value;
        if (attributes->get("Level", value) != kResultOk)
            return kResultFalse;
        level = value.getInt();
        return kResultOk;
    }
    int64_t level = 0;
    bool failClassId = false;
    bool failSave = false;
};

inline FUnknown* createKeeper() { return static_cast<IPersistent*>(new Keeper); }
inline const MetaClass keeperClass(nullptr, &createKeeper, Keeper::classId().data(), nullptr);

// Equal by key; destructions are counted in the counter it was given.
class Probe : public CmObject
{
public:
    VORN_DECLARE_TYPE(Probe, CmObject)

    explicit Probe(int32_t* destroyed = nullptr, int32_t key = 0) : key(key), destroyed_(destroyed) {}

    bool isEqual(const CmObject* other) const override
    {
        return other && other->isTypeOf("Probe") && static_cast<const Probe*>(other)->key == key;
    }
    CmObject* clone() const override { return new Probe(destroyed_, key); }

    int32_t key;

protected:
    ~Probe() override
    {
        if (destroyed_)
            ++*destroyed_;
    }

private:
    int32_t* destroyed_;
};

class TestArchive : public CmStreamContext
{
public:
    static constexpr int32_t kObjectFailed = -100;

    TestArchive(FMemoryStream& stream, int32_t mode) : CmStreamContext(stream, mode) {}

    CmObject* readObject(const char* className, bool) override
    {
        ++objectsRead;
        char* name = getStreamer().readString8();
        if (!name)
            return nullptr;
        FUnknown* made = ClassFactory::instance()->createInstanceByName(name);
        std::free(name);
        CmObject* object = toCmObject(made);
        if (!object) {
            if (made)
                made->release();
            setError(kObjectFailed);
            return nullptr;
        }
        if (!object->readBinary(*this) || (className && !object->isTypeOf(className, true))) {
            object->release();
            setError(kObjectFailed);
            return nullptr;
        }
        return object;
    }

    bool writeObject(const CmObject* object, bool) override
    {
        ++objectsWritten;
        if (!object)
            return getStreamer().writeInt32(0);
        const MetaClass* record = object->getMetaClass();
        return getStreamer().writeString8(record ? record->persistentName : object->className())
               && object->writeBinary(*this);
    }

    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass(int32_t& tag, int16_t& version) override
    {
        tag = 0;
        version = 0;
        return nullptr;
    }

    int32_t objectsRead = 0;
    int32_t objectsWritten = 0;
};

// A new owning memory stream holding the bytes, positioned at 0.
inline IPtr<FMemoryStream> streamOf(const std::vector<uint8_t>& bytes)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (!bytes.empty())
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return stream;
}

// The stream's bytes.
inline std::vector<uint8_t> bytesOf(const FMemoryStream& stream)
{
    const uint8_t* data = stream.getData();
    return data ? std::vector<uint8_t>(data, data + stream.getSize()) : std::vector<uint8_t>();
}

// Appends to the object list of the name three stored copies as a document read back holds them:
// the texts "first" and "third" (CmStrings) around a copy whose class is not known here (a
// plug-in's class on a machine without the plug-in), of which no object comes. False when the
// set refuses one.
inline bool addStoredTextsAroundAnUnknownClass(FAttributes& set, const char* name)
{
    auto stored = [](uint64_t id, const char* className, const char* text) {
        auto* content = new FAttributes;
        if (text)
            content->setString8("s", text, true);
        return new FXmlInstance(id, ConstString(className), content);
    };
    return set.addObject(name, stored(1, "CmString", "first"), true)
           && set.addObject(name, stored(2, "NoClassOfThisName", nullptr), true)
           && set.addObject(name, stored(3, "CmString", "third"), true);
}

// The set written in the XML form and read back into a fresh set, as a file carries it; null
// when a step fails.
inline IPtr<FAttributes> xmlWrittenAndReadBack(FAttributes& set)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        FAttributesXmlArchive writer(*stream, FAttributesXmlArchive::kSaving);
        if (!writer.writeAttributes("Settings", set))
            return {};
    }
    stream->rewind();
    IPtr<FAttributes> back = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
    return reader.readAttributes("Settings", *back) ? back : IPtr<FAttributes>();
}

// The same in the binary form.
inline IPtr<FAttributes> binaryWrittenAndReadBack(FAttributes& set)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (!FAttributesBinaryArchive(*stream, FAttributesBinaryArchive::kStandalone, nullptr).writeAttributes(set))
        return {};
    stream->rewind();
    IPtr<FAttributes> back = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributesBinaryArchive reader(*stream, FAttributesBinaryArchive::kStandalone, nullptr);
    return reader.readAttributes(*back) ? back : IPtr<FAttributes>();
}

// The two forms a document is written in, each with its round trip.
struct AttributeForm
{
    const char* name;
    IPtr<FAttributes> (*writtenAndReadBack)(FAttributes& set);
};
inline const AttributeForm kAttributeForms[] = {
    {"XML", &xmlWrittenAndReadBack},
    {"binary", &binaryWrittenAndReadBack},
};

} // namespace vorn::test
