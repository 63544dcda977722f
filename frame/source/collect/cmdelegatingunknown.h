// CmDelegatingUnknown: a CmObject that wraps a foreign FUnknown so that containers, attribute sets
// and archives can hold it.
#pragma once

#include "base/fobject.h"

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
    // Releases the wrapped object, then wraps a new one made by the class registry from "GUID"
    // and loaded from "ObjData"; false when any of it fails (the wrapper may be left empty).
    bool restore(const FAttributes& attributes) override;
    // Writes the wrapped object as one archive object record; an object that is no CmObject
    // cannot be written and goes in as a null record. Answers true.
    bool writeBinary(CmStreamContext& archive) const override;
    // Reads one object record and wraps what it answers in place of the object held before
    // (null when the record is null or damaged; the archive's result then tells). Answers true.
    bool readBinary(CmStreamContext& archive) override;

    // The wrapped object, without an added reference; null for an empty wrapper.
    FUnknown* getObject() const { return object_; }

protected:
    // Releases the wrapped object.
    ~CmDelegatingUnknown() override;

private:
    // Releases the wrapped object and wraps a new one of the class (null when none can be made).
    void replaceByClass(const FUID& classId);

    FUnknown* object_;
};

} // namespace vorn
