// Test helpers of the object containers: a keyed probe object that counts its destructions and
// a small archive that writes each object as its class name and its own binary form.
#pragma once

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmcontainer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fmemorystream.h"

#include <cstdlib>
#include <vector>

namespace vorn::containertest {

// Equal and ordered by key; the tag tells equal probes apart.
class ContainerProbe : public CmObject
{
public:
    explicit ContainerProbe(int32_t key = 0, int32_t tag = 0) : key(key), tag(tag) {}
    VORN_DECLARE_TYPE(ContainerProbe, CmObject)

    static const ContainerProbe* cast(const CmObject* object)
    {
        return object && object->isTypeOf("ContainerProbe") ? static_cast<const ContainerProbe*>(object) : nullptr;
    }

    bool isEqual(const CmObject* other) const override
    {
        const ContainerProbe* probe = cast(other);
        return probe && probe->key == key;
    }
    int32_t compare(const CmObject* other) const override
    {
        const ContainerProbe* probe = cast(other);
        if (!probe)
            return -1;
        return key < probe->key ? -1 : key > probe->key ? 1 : 0;
    }
    CmObject* clone() const override { return new ContainerProbe(key, tag); }
    bool writeBinary(CmStreamContext& archive) const override
    {
        return archive.getStreamer().writeInt32(key) && archive.getStreamer().writeInt32(tag);
    }
    bool readBinary(CmStreamContext& archive) override
    {
        return archive.getStreamer().readInt32(key) && archive.getStreamer().readInt32(tag);
    }

    // Destructions of probes in this process so far.
    static int& destroyed()
    {
        static int count = 0;
        return count;
    }

    int32_t key;
    int32_t tag;

protected:
    ~ContainerProbe() override { ++destroyed(); }
};

// A key whose own isEqual accepts every object, while no probe accepts it: it shows which side
// of an equality test a lookup asks.
class AcceptAllKey : public CmObject
{
public:
    VORN_DECLARE_TYPE(AcceptAllKey, CmObject)
    bool isEqual(const CmObject* other) const override { return other != nullptr; }
};

inline FUnknown* createContainerProbe() { return new ContainerProbe; }

// Registers the probe under its class name once, for archives that create it by name.
inline void registerContainerProbe()
{
    static MetaClass record("ContainerProbe", &createContainerProbe, nullptr, &CmObject::metaClass);
}

// Object records: int32 0 for null, else int32 1, the class name (writeString8) and the object's
// own binary form. Objects are made through the class registry. As the archives do, a record
// that cannot be read sets the result, so that a reader tells it from a null record.
class TestArchive : public CmStreamContext
{
public:
    TestArchive(FStream& stream, int32_t mode) : CmStreamContext(stream, mode) { registerContainerProbe(); }

    CmObject* readObject(const char* className, bool) override
    {
        int32_t tag = 0;
        if (!getStreamer().readInt32(tag) || (tag != 0 && tag != 1)) {
            setError(kStreamFailed);
            return nullptr;
        }
        if (tag == 0)
            return nullptr;
        char* name = getStreamer().readString8();
        if (!name) {
            setError(kStreamFailed);
            return nullptr;
        }
        ClassFactory* factory = ClassFactory::instance();
        FUnknown* created = factory ? factory->createInstanceByName(name) : nullptr;
        std::free(name);
        CmObject* object = toCmObject(created);
        if (!object || !object->isTypeOf(className) || !object->readBinary(*this)) {
            if (created)
                created->release();
            setError(kBadObject);
            return nullptr;
        }
        return object;
    }
    bool writeObject(const CmObject* object, bool) override
    {
        if (!object)
            return getStreamer().writeInt32(0);
        ++objectsWritten;
        return getStreamer().writeInt32(1) && getStreamer().writeString8(object->className())
               && object->writeBinary(*this);
    }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass(int32_t& tag, int16_t& version) override
    {
        tag = 0;
        version = 0;
        return nullptr;
    }

    int objectsWritten = 0;
};

// An owning memory stream for a test.
inline IPtr<FMemoryStream> newMemoryStream() { return IPtr<FMemoryStream>::adopt(new FMemoryStream); }

// The stream's bytes.
inline std::vector<uint8_t> bytesOf(const FMemoryStream& stream)
{
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

// The keys of a container's items in iteration order.
inline std::vector<int32_t> keysOf(const CmContainer& container)
{
    std::vector<int32_t> keys;
    CmIterator* it = container.newIterator();
    while (it && !it->done())
        if (const ContainerProbe* probe = ContainerProbe::cast(it->next()))
            keys.push_back(probe->key);
    deleteOwned(it);
    return keys;
}

} // namespace vorn::containertest
