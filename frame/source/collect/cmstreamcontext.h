// CmStreamContext: the streaming context that objects read and write their binary form through.
#pragma once

#include "base/tarray.h"

#include <cstdint>

namespace vorn {

class CmObject;
class FStream;
class FStreamer;
struct MetaClass;

// Told of every error a stream context records.
class IStreamErrorListener
{
public:
    virtual void onStreamError(int32_t code, const char* className) = 0;

protected:
    ~IStreamErrorListener() = default;
};

// The base of the object archives: the stream, the direction, the class version of the
// object being read and the errors met so far. One pass, one thread; the stream and the
// listener are not owned and must outlive the context.
class CmStreamContext
{
public:
    enum Mode : int32_t
    {
        kReading = 0,
        kWriting = 1, // any value other than 0 writes
    };

    // The stream failed; once recorded, the result stays.
    static constexpr int32_t kStreamFailed = -100;
    // An object not made, not of the class asked for, unreadable, or one that cannot be kept.
    static constexpr int32_t kBadObject = -99;

    CmStreamContext(FStream& stream, int32_t mode, IStreamErrorListener* listener = nullptr);
    virtual ~CmStreamContext() = default;

    // Reads one object record; the object carries one reference for the caller. Null on
    // failure, for a null record and for an object not of the expected class.
    virtual CmObject* readObject(const char* className, bool shared = true) = 0;
    // Writes one object record (a null object too); false when a write or the object's own
    // writing fails.
    virtual bool writeObject(const CmObject* object, bool shared = true) = 0;
    virtual bool writeClass(const MetaClass* record) = 0;
    // The class record of the next class tag, or null (the tag says why).
    virtual const MetaClass* readClass(int32_t& tag, int16_t& version) = 0;
    // Places the stream behind the data of the object whose binary form is being read, whatever
    // its reader took of it, so that a reader passes over a record it does not know. False
    // (nothing moved) where the context keeps no record lengths, as this base does, or outside
    // an object.
    virtual bool skipRestOfRecord() { return false; }
    // The bytes of the data of the object being read that its reader has not taken yet; -1
    // where the context keeps no record lengths, as this base does, or outside an object.
    virtual int64_t countRestOfRecord() const { return -1; }
    // Whether the object's own record is still being read, so that a reference to it met now
    // comes from inside it: a reader that holds what it reads would hold its own container.
    // False where the context hands out no object before its record is read, as this base does.
    virtual bool isBeingRead(const CmObject* object) const { return false; }
    // readObject for a reader that keeps what it reads (as a child, an element, a value): an
    // object whose record is still being read would make the reader hold itself or an open
    // ancestor, so it is released and answered as null, with kBadObject and its class name.
    CmObject* readHeldObject(const char* className, bool shared = true);
    // Whether a reader that met an object it could not have (readObject answered null) can go on
    // with the record behind it. False here: this base keeps no record lengths by which a
    // record is passed over. An archive that keeps them says which errors leave its place.
    virtual bool canReadOn() { return false; }
    // The class version of the object whose binary form is being read (0 outside).
    virtual int16_t getVersion() const { return version_; }

    // Levels of nesting that the readers of objects being read hold open around the objects
    // they read through this context (the sets of an attribute tree around an object of the
    // archive). An archive counts them with its own nesting against its limit, so that readers
    // nested through each other share that one limit and cannot multiply it.
    int32_t getOpenLevels() const { return openLevels_; }

    // Holds levels open on the context for the length of a scope; a negative count holds none.
    class LevelScope
    {
    public:
        LevelScope(CmStreamContext& context, int32_t levels)
            : context_(context), levels_(levels > 0 ? levels : 0)
        {
            context_.openLevels_ += levels_;
        }
        ~LevelScope() { context_.openLevels_ -= levels_; }
        LevelScope(const LevelScope&) = delete;
        LevelScope& operator=(const LevelScope&) = delete;

    private:
        CmStreamContext& context_;
        int32_t levels_;
    };

    FStream& getStream() const { return stream_; }
    // The stream's typed reader and writer, in its byte order.
    FStreamer& getStreamer() const;
    bool isWriting() const { return mode_ != kReading; }
    // Whether count records of at least minimumSize bytes each can still follow in the stream:
    // false for a negative count, so that a damaged count is refused before a reader loops on
    // it. True when the stream cannot tell its size.
    bool countFits(int32_t count, int32_t minimumSize) const;

    // 0 while all is well, else the last error; a stream that no longer reports itself good
    // is recorded as kStreamFailed first.
    int32_t getResult();
    // Tells the listener, records the code as the result (unless the stream has failed) and
    // lists it among the error codes when it is new.
    void setError(int32_t code, const char* className = nullptr);
    // Back to 0, except after a stream failure.
    void clearResult();
    // Every distinct error code met, in the order first met.
    const TArray<int32_t>& getErrorCodes() const { return errorCodes_; }

    // The functions run right before an object graph is written, registered at start-up:
    // answers the hook's place in the list (-1 for null). GUI thread, before the first write.
    using PreWriteHook = void (*)();
    static int32_t addPreWriteHook(PreWriteHook hook);
    // Runs the hooks in registration order.
    static void runPreWriteHooks();

protected:
    void setVersion(int16_t version) { version_ = version; }
    // One object read against a clean result, so that the object's own reader sees only its own
    // errors: read() runs once the result is cleared, and an error pending at the call is the
    // result again afterwards unless read() met one of its own. That error was told and listed
    // when it was met, so it is neither told nor listed again.
    template <typename Read>
    CmObject* readAgainstCleanResult(Read read)
    {
        const int32_t pending = getResult();
        clearResult();
        CmObject* object = read();
        if (pending != 0 && getResult() == 0)
            result_ = pending;
        return object;
    }

private:
    FStream& stream_;
    int32_t mode_;
    int16_t version_ = 0;
    int32_t openLevels_ = 0;
    IStreamErrorListener* listener_;
    int32_t result_ = 0;
    TArray<int32_t> errorCodes_{0, 10};
};

} // namespace vorn
