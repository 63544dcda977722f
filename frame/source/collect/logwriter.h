// Log writers: the ILogWriter interface, logPrintf, the forwarding FDebugLogger, the collecting
// FBufferLogger and CmTimeStampString, the entry it keeps.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"

#include <cstdint>

namespace vorn {

// Receives log entries: a millisecond time stamp and a text exactly as the caller made it.
class ILogWriter : public FUnknown
{
public:
    static const FUID& iid()
    {
        static const FUID id = FUID::fromInts(0x1CDC20EF, 0xE11B40D9, 0x88CF2DF3, 0xFD90C77B);
        return id;
    }

    virtual void write8(uint32_t time, const char* text) = 0;
    virtual void write16(uint32_t time, const char16_t* text) = 0;
    // Routes the entries to another writer (null for none); does nothing unless a writer
    // forwards.
    virtual void setTarget(ILogWriter* target, bool flush) {}
};

// Formats with the C library's printf rules (at most 32,767 characters; longer texts are cut)
// on the caller's stack and writes the text with the operating system's milliseconds since
// system start (wrapping at 32 bits); a null writer drops it.
void logPrintf(ILogWriter* writer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A string with a time stamp; the text keeps the width it was made with.
class CmTimeStampString : public CmString
{
public:
    VORN_DECLARE_TYPE(CmTimeStampString, CmString)

    explicit CmTimeStampString(const char* text, int64_t timeStamp = 0) : CmString(text), timeStamp_(timeStamp) {}
    explicit CmTimeStampString(const char16_t* text, int64_t timeStamp = 0) : CmString(text), timeStamp_(timeStamp)
    {
    }
    CmTimeStampString(const CmTimeStampString& other) : CmString(other), timeStamp_(other.timeStamp_) {}

    CmObject* clone() const override { return new CmTimeStampString(*this); }

    void setTimeStamp(int64_t timeStamp) { timeStamp_ = timeStamp; }
    int64_t getTimeStamp() const { return timeStamp_; }

protected:
    ~CmTimeStampString() override = default;

private:
    int64_t timeStamp_;
};

// Passes every entry to its target when one is set; entries without a target are lost. Any
// thread may write and set the target: the target is taken with a reference under a short
// lock and called outside it, on the writing thread, so it must be safe for that.
class FDebugLogger : public ILogWriter, public CmObject
{
public:
    VORN_DECLARE_TYPE(FDebugLogger, CmObject)

    FDebugLogger() = default;
    // Refers to the same target, with a reference of its own.
    FDebugLogger(const FDebugLogger& other);
    // Releases the target.
    ~FDebugLogger() override;

    // The process-wide logger, made without target on first use and destroyed at exit. Its
    // own reference is never released: callers balance what they add.
    static FDebugLogger& global();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    void write8(uint32_t time, const char* text) override;
    void write16(uint32_t time, const char16_t* text) override;
    // Keeps a reference to the target; flush is ignored.
    void setTarget(ILogWriter* target, bool flush) override;
    CmObject* clone() const override { return new FDebugLogger(*this); }

private:
    // The target with a reference of the caller's, or null.
    IPtr<ILogWriter> currentTarget() const;

    mutable FLock lock_;
    IPtr<ILogWriter> target_;
};

// Keeps the entries (time stamp and text) while no target is set and hands them over when a
// target is set with flush; with a target, entries pass straight through. Any thread may
// write and set the target: the list and the target swap are guarded by a lock, and entries
// for a set target are passed on outside it, on the writing thread. Entries flushed to a new
// target reach it before any entry written after the flush began.
class FBufferLogger : public ILogWriter, public CmObject
{
public:
    VORN_DECLARE_TYPE(FBufferLogger, CmObject)

    FBufferLogger();
    // The same target (with a reference of its own), copies of the entries, a lock of its own.
    FBufferLogger(const FBufferLogger& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    void write8(uint32_t time, const char* text) override;
    void write16(uint32_t time, const char16_t* text) override;
    // Keeps a reference to the new target; with flush and a target, the kept entries go to it
    // oldest first (under the lock) and the list is emptied. Null makes the logger collect.
    void setTarget(ILogWriter* target, bool flush) override;
    CmObject* clone() const override { return new FBufferLogger(*this); }

    // The number of entries kept.
    int32_t countEntries() const;

protected:
    // Releases the target and discards the kept entries.
    ~FBufferLogger() override;

private:
    // Passes the entry to the target, or keeps it when there is none.
    template <class Char>
    void writeEntry(uint32_t time, const Char* text);

    mutable FLock lock_;
    IPtr<ILogWriter> target_;
    CmLinkedList entries_;
};

} // namespace vorn
