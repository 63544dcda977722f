// CmDelegatingUnknown: a CmObject that wraps a foreign FUnknown so that containers, attribute sets
// and archives can hold it.
#pragma once

#include "base/fobject.h"
#include "base/fuid.h"

namespace vorn {

// Holds one reference to the wrapped object. Interface queries go to the wrapped object; the
// wrapper's own reference count keeps the wrapper alive. Not synchronised beyond the count.
class CmDelegatingUnknown : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmDelegatingUnknown, CmObject)

    // Adds a reference to the object (null is allowed: an empty wrapper, as archives read into).
    explicit CmDelegatingUnknown(FUnknown* object);
    // The class record's object: an empty wrapper.
    CmDelegatingUnknown() : CmDelegatingUnknown(nullptr) {}
    CmDelegatingUnknown(const CmDelegatingUnknown&) = delete;
    CmDelegatingUnknown& operator=(const CmDelegatingUnknown&) = delete;

    // The wrapped object's answer; kNoInterface for an empty wrapper.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // A second wrapper around the same object.
    CmObject* clone() const override { return new CmDelegatingUnknown(object_); }

    // Another wrapper of the same object (two empty wrappers are equal too).
    bool isEqual(const CmObject* other) const override;

    // In attribute sets the wrapped object is kept through its IPersistent: "GUID" (its class
    // identifier's attribute form) and the sub-set "ObjData" it saves itself into. Without
    // IPersistent nothing is written and the answer is false.
    bool store(FAttributes& attributes) const override;
    // Wraps a new object made by the class registry from "GUID" and loaded from "ObjData" in place
    // of the one held before; false when any of it fails, and the wrapper then keeps what it held.
    bool restore(const FAttributes& attributes) override;
    // In archives: the class identifier's archive form as a string, then the set the object saves
    // itself into, in the binary attribute form. Without IPersistent, or when the object cannot
    // tell its class or save itself, nothing is written and the answer is false.
    bool writeBinary(CmStreamContext& archive) const override;
    // Reads that record and wraps a new object of the class loaded from the set in place of the
    // one held before; false when the record cannot be read or no such object can be made and
    // loaded, and the wrapper then keeps what it held. The empty record of earlier versions (an
    // empty class text and nothing after it) leaves the wrapper empty and answers true.
    bool readBinary(CmStreamContext& archive) override;

    // The wrapped object, without an added reference; null for an empty wrapper.
    FUnknown* getObject() const { return object_; }

protected:
    // Releases the wrapped object.
    ~CmDelegatingUnknown() override;

private:
    // Makes an object of the class and loads it from the set; only when both succeed does it
    // take the place of the wrapped object. False otherwise, the wrapper unchanged.
    bool takeLoaded(const FUID& classId, FAttributes& data);

    FUnknown* object_;
};

} // namespace vorn
