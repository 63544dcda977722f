// CmCompactObjectArchive, the object archive that describes each class once and writes each
// shared object once, and its bookkeeping keys FPointer and FIndex.
#pragma once

#include "base/fobject.h"
#include "collect/cmstreamcontext.h"

#include <cstdint>
#include <vector>

namespace vorn {

class CmBTreeDictionary;

// A key holding one address; ordered by the address as an unsigned number. It may live on
// the stack as a lookup key.
class FPointer : public CmObject
{
public:
    VORN_DECLARE_TYPE(FPointer, CmObject)

    explicit FPointer(const void* pointer) : pointer_(pointer) {}
    FPointer(const FPointer& other) : CmObject(), pointer_(other.pointer_) {}
    ~FPointer() override = default;

    // -1, 0 or 1 against another FPointer; the identity order of CmObject against anything else.
    int32_t compare(const CmObject* other) const override;
    CmObject* clone() const override { return new FPointer(*this); }

    const void* getPointer() const { return pointer_; }

private:
    const void* pointer_;
};

// One signed 32-bit index.
class FIndex : public CmObject
{
public:
    VORN_DECLARE_TYPE(FIndex, CmObject)

    explicit FIndex(int32_t index) : index_(index) {}
    FIndex(const FIndex& other) : CmObject(), index_(other.index_) {}

    CmObject* clone() const override { return new FIndex(*this); }

    int32_t getIndex() const { return index_; }

protected:
    ~FIndex() override = default;

private:
    int32_t index_;
};

// Records, as 32-bit integers (and the class version as a 16-bit one) in the stream's byte
// order: 0 a null object; n > 0 the object of record number n, written before; -1, the class
// name (FStreamer::writeString8) and the class version, a class described here, followed by
// the object's own data; n with the top bit set the class of record number n & 0x7FFFFFFF,
// followed by the object's own data. Class records and shared objects share the record
// numbers, from 1 in the order of first appearance.
//
// Results while reading: 0 success, -99 (kUnknownObject) a record of an unknown class, of an
// unknown or mismatching object or of a class that cannot be made, -100 (kStreamFailed) a
// short read or an object that failed to read itself; -100 stays until the archive goes. Each
// readObject reads its object against a clean result, so the object's own reader sees only its
// own errors; a -99 met before the call is the result again afterwards unless the call met an
// error of its own, so a later good object cannot hide a refused one from a caller that checks
// getResult at the end. A reader that recovers from a refused object and goes on says so with
// clearResult.
//
// Shared objects are held with a reference until the archive is destroyed: while writing so
// that no later object can take a written one's address, while reading so that every
// back-reference reaches a living object. Objects nest at most kMaxNesting deep, counted
// while reading together with the levels the objects' readers hold open (getOpenLevels):
// deeper records fail (reading: -100). One pass in one direction, one thread.
class CmCompactObjectArchive : public CmStreamContext
{
public:
    static constexpr int32_t kUnknownObject = -99;
    static constexpr int32_t kMaxNesting = 512;

    // The stream (and listener) must outlive the archive.
    CmCompactObjectArchive(FStream& stream, int32_t mode, IStreamErrorListener* listener = nullptr);
    ~CmCompactObjectArchive() override;
    CmCompactObjectArchive(const CmCompactObjectArchive&) = delete;
    CmCompactObjectArchive& operator=(const CmCompactObjectArchive&) = delete;

    // Null, an earlier shared object's number, or the class and the object's own data. False
    // when a write fails, the object has no class record, nesting is too deep, the object's
    // own writing fails or it refers back to a shared object still being written (a cycle).
    bool writeObject(const CmObject* object, bool shared = true) override;
    // The class record or its number; false for null or a failed write.
    bool writeClass(const MetaClass* record) override;
    // One object with one reference for the caller, or null (the result tells why; a null
    // record and a refused back-reference meet no error and -99). A back-reference to an object
    // whose data is still being read is refused. With a class name, an object not of that class
    // or derived from it is refused with -99. An error pending at the call stays the result when
    // the call meets none; the listener is told of each error once.
    CmObject* readObject(const char* className, bool shared = true) override;
    // The class record of the next tag; null for tag 0, a positive tag (an object's number,
    // left to the caller), an unknown name or number, and a short read (result -100).
    const MetaClass* readClass(int32_t& tag, int16_t& version) override;

private:
    struct Entry
    {
        int16_t version;
        const MetaClass* record;
        CmObject* object; // with a reference of the archive's own
    };

    bool append(const Entry& entry);
    // Enters the address under the next record number.
    bool enter(const void* address);
    // The record number of the address, 0 when it was not written.
    int32_t numberOf(const void* address) const;
    // readObject's record, read against a clean result.
    CmObject* readRecord(const char* className, bool shared);
    CmObject* readBackReference(int32_t tag, const char* className);
    bool isBeingWritten(const CmObject* object) const;

    CmBTreeDictionary* written_ = nullptr;
    int32_t nextNumber_ = 1;
    std::vector<Entry> table_;
    std::vector<CmObject*> retained_;
    std::vector<const CmObject*> beingWritten_;
    int32_t nesting_ = 0;
};

} // namespace vorn
