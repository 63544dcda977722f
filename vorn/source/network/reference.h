// Reference and TypeInfo: the name of an object that other nodes of the network can reach, and
// the list of interfaces it answers.
#pragma once

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "collect/cmuid.h"

namespace vorn {

class FStreamer;

// The interface ids a shared object answers. Not synchronised.
class TypeInfo : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(TypeInfo, CmObject)

    TypeInfo();
    // Copies every id.
    TypeInfo(const TypeInfo& other);
    TypeInfo& operator=(const TypeInfo&) = delete;
    CmObject* clone() const override { return new TypeInfo(*this); }

    // Appends a copy of the id; false when the list cannot grow.
    bool addInterface(const FUID& iid);
    int32_t countInterfaces() const { return iids_.count(); }
    // The id at the index; an index out of range answers a shared empty id, never null.
    const CmUID& getInterface(int32_t index) const;

    // "iids": the list's container form.
    bool store(FAttributes& attributes) const override;
    // Reads "iids" back (ids of another class are dropped); false when "iids" is missing.
    bool restore(const FAttributes& attributes) override;

protected:
    ~TypeInfo() override = default;

private:
    CmArray iids_;
};

// Node id, object id, readable name and interface list of one shared object. Equality and hash
// are identity; shared objects compare by id (Object). Not synchronised. Its destructor is
// public because a shared object embeds its own reference as a member, whose count is never
// released to 0.
class Reference : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(Reference, CmObject)

    Reference() = default;
    // A null name gives the empty name; a type info gets one added reference.
    Reference(const FUID& nodeId, const FUID& objectId, const char* name, TypeInfo* typeInfo);
    // Copies the ids and the name and makes a deep copy of the type info.
    Reference(const Reference& other);
    Reference& operator=(const Reference& other);
    CmObject* clone() const override { return new Reference(*this); }

    const CmUID& getNodeId() const { return *nodeId_; }
    const CmUID& getObjectId() const { return *objectId_; }
    void setNodeId(const FUID& id) { nodeId_->setId(id); }
    void setObjectId(const FUID& id) { objectId_->setId(id); }
    const String& getName() const { return name_; }
    void setName(const char* name);
    // Without an added reference; null when there is none.
    TypeInfo* getTypeInfo() const { return typeInfo_; }
    // Adds a reference to the new one and releases the old one.
    void setTypeInfo(TypeInfo* typeInfo);

    // "nodeID", "objectID", "name" (when not empty), "typeInfo" (when present, not owned: this
    // reference must outlive the set).
    bool store(FAttributes& attributes) const override;
    // False, with the reference unchanged, when "nodeID" or "objectID" is missing, not an id or
    // zero; a "typeInfo" of another class gives none.
    bool restore(const FAttributes& attributes) override;

    // The tag 'RRef', both ids as four 32-bit words each, the name and a zero byte, in the
    // streamer's byte order.
    bool writeToStream(FStreamer& stream) const;
    // False, with the reference unchanged, for another tag, a zero id or a stream that ends
    // early. The name ends at a zero byte or line feed (a carriage return before the line feed
    // is dropped) and is cut to 1023 bytes.
    bool readFromStream(FStreamer& stream);

    ~Reference() override;

private:
    // Members of a counted class: they are released, never deleted.
    CmUID* nodeId_ = new CmUID;
    CmUID* objectId_ = new CmUID;
    String name_;
    TypeInfo* typeInfo_ = nullptr;
};

} // namespace vorn
