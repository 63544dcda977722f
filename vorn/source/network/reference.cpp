// Reference and TypeInfo: class records, copies, attribute forms and the stream form.
#include "network/reference.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/fattributes.h"
#include "network/listedobjects.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {

namespace {

FUnknown* createTypeInfo() { return static_cast<CmObject*>(new TypeInfo); }
FUnknown* createReference() { return static_cast<CmObject*>(new Reference); }

constexpr uint32_t kStreamTag = 0x52526566; // 'RRef'
constexpr int32_t kMaxStreamName = 1024;

bool writeId(FStreamer& stream, const FUID& id)
{
    return stream.writeInt32u(id.getLong1()) && stream.writeInt32u(id.getLong2()) &&
           stream.writeInt32u(id.getLong3()) && stream.writeInt32u(id.getLong4());
}

bool readId(FStreamer& stream, FUID& id)
{
    uint32_t words[4] = {};
    for (uint32_t& word : words)
        if (!stream.readInt32u(word))
            return false;
    id = FUID::fromInts(words[0], words[1], words[2], words[3]);
    return true;
}

// Reads the id of the sub-set of the name. A zero id names no object: a peer sending one would
// otherwise have a new proxy made and registered for every message.
bool restoreId(const FAttributes& attributes, const char* name, FUID& id)
{
    IPtr<CmUID> read = IPtr<CmUID>::adopt(new CmUID);
    if (!attributes.restoreObject(name, *read) || !read->getId().isValid())
        return false;
    id = read->getId();
    return true;
}

} // namespace

MetaClass TypeInfo::metaClass("TypeInfo", createTypeInfo, nullptr, &CmObject::metaClass);
MetaClass Reference::metaClass("Reference", createReference, nullptr, &CmObject::metaClass);

TypeInfo::TypeInfo() : iids_(0, 10) { iids_.setOwnership(CmContainer::kTakesOver); }

TypeInfo::TypeInfo(const TypeInfo& other) : CmObject(), iids_(0, 10)
{
    iids_.setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < other.countInterfaces(); ++i)
        addInterface(other.getInterface(i).getId());
}

bool TypeInfo::addInterface(const FUID& iid)
{
    CmUID* copy = new CmUID(iid.data());
    if (iids_.add(copy))
        return true;
    copy->release();
    return false;
}

const CmUID& TypeInfo::getInterface(int32_t index) const
{
    static CmUID* const empty = new CmUID;
    if (CmObject* item = iids_.at(index))
        return *static_cast<CmUID*>(item);
    return *empty;
}

bool TypeInfo::store(FAttributes& attributes) const { return attributes.storeObject("iids", iids_); }

bool TypeInfo::restore(const FAttributes& attributes)
{
    FAttributes* list = attributes.getAttributes("iids");
    if (!list)
        return false;
    // An id a peer sent that cannot be read drops only itself, not the interfaces after it. The
    // ids are read before the old ones go: a set this list stored refers to them.
    std::vector<FUID> read;
    forEachListedObject(*list, "obj", "CmUID",
                        [&read](CmObject* item) { read.push_back(static_cast<CmUID*>(item)->getId()); });
    iids_.removeAll();
    for (const FUID& iid : read)
        addInterface(iid);
    return true;
}

Reference::Reference(const FUID& nodeId, const FUID& objectId, const char* name, TypeInfo* typeInfo)
    : nodeId_(new CmUID(nodeId.data())), objectId_(new CmUID(objectId.data()))
{
    setName(name);
    setTypeInfo(typeInfo);
}

Reference::Reference(const Reference& other)
    : CmObject(), nodeId_(new CmUID(*other.nodeId_)), objectId_(new CmUID(*other.objectId_)), name_(other.name_)
{
    if (other.typeInfo_)
        typeInfo_ = new TypeInfo(*other.typeInfo_);
}

Reference& Reference::operator=(const Reference& other)
{
    if (this == &other)
        return *this;
    nodeId_->setId(other.nodeId_->getId());
    objectId_->setId(other.objectId_->getId());
    name_ = other.name_;
    TypeInfo* copy = other.typeInfo_ ? new TypeInfo(*other.typeInfo_) : nullptr;
    if (typeInfo_)
        typeInfo_->release();
    typeInfo_ = copy;
    return *this;
}

Reference::~Reference()
{
    if (typeInfo_)
        typeInfo_->release();
    objectId_->release();
    nodeId_->release();
}

void Reference::setName(const char* name)
{
    // The name's own text stays: emptying the name first would free it.
    if (name && name == name_.rawBuffer())
        return;
    name_ = String();
    if (name)
        name_.assign8(name);
}

void Reference::setTypeInfo(TypeInfo* typeInfo)
{
    if (typeInfo)
        typeInfo->addRef();
    if (typeInfo_)
        typeInfo_->release();
    typeInfo_ = typeInfo;
}

bool Reference::store(FAttributes& attributes) const
{
    if (!attributes.storeObject("nodeID", *nodeId_) || !attributes.storeObject("objectID", *objectId_))
        return false;
    if (!name_.isEmpty() && !attributes.setString16("name", name_.text16(), true))
        return false;
    return !typeInfo_ || attributes.setObject("typeInfo", typeInfo_, false);
}

bool Reference::restore(const FAttributes& attributes)
{
    FUID nodeId;
    FUID objectId;
    if (!restoreId(attributes, "nodeID", nodeId) || !restoreId(attributes, "objectID", objectId))
        return false;
    nodeId_->setId(nodeId);
    objectId_->setId(objectId);
    name_ = String();
    attributes.getString("name", name_);
    // Taken before the old one goes: a set this reference stored refers to its type info
    // without holding it.
    TypeInfo* read = static_cast<TypeInfo*>(attributes.getObject("typeInfo", "TypeInfo"));
    if (typeInfo_)
        typeInfo_->release();
    typeInfo_ = read;
    return true;
}

bool Reference::writeToStream(FStreamer& stream) const
{
    if (!stream.writeInt32u(kStreamTag) || !writeId(stream, nodeId_->getId()) || !writeId(stream, objectId_->getId()))
        return false;
    // Only what the reader takes, so that the stream goes on at the next value: a name ends at
    // its first line feed, which also ends it for the reader (no zero byte then), and else after
    // 1,023 bytes and a zero byte.
    const char* name = name_.isEmpty() ? "" : name_.text8();
    const char* lineFeed = std::strchr(name, '\n');
    if (lineFeed && lineFeed - name < kMaxStreamName) {
        const int64_t length = int64_t(lineFeed - name) + 1;
        return stream.writeRaw(name, length) == length;
    }
    const int64_t length = std::min<int64_t>(int64_t(std::strlen(name)), kMaxStreamName - 1);
    const char terminator = 0;
    return stream.writeRaw(name, length) == length && stream.writeRaw(&terminator, 1) == 1;
}

bool Reference::readFromStream(FStreamer& stream)
{
    uint32_t tag = 0;
    if (!stream.readInt32u(tag) || tag != kStreamTag)
        return false;
    FUID nodeId;
    FUID objectId;
    if (!readId(stream, nodeId) || !readId(stream, objectId) || !nodeId.isValid() || !objectId.isValid())
        return false;
    char name[kMaxStreamName] = {};
    int32_t length = 0;
    bool lineFeed = false;
    while (true) {
        uint8_t byte = 0;
        if (!stream.readInt8u(byte))
            return false;
        lineFeed = byte == '\n';
        if (byte == 0 || lineFeed)
            break;
        if (length == kMaxStreamName - 1)
            break; // the 1,024th byte becomes the terminator
        name[length++] = char(byte);
    }
    if (lineFeed && length > 0 && name[length - 1] == '\r')
        --length;
    name[length] = 0;
    nodeId_->setId(nodeId);
    objectId_->setId(objectId);
    setName(name);
    return true;
}

} // namespace vorn
