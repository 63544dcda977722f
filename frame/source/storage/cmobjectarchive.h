// CmObjectArchive, the binary object archive in which documents store their object graphs,
// and the helpers that keep such archives in files of the user settings folder.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmstreamcontext.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FFileType;

// Records, every integer in the stream's byte order, positions counted from the stream position
// at construction:
//   null object        int32 0
//   back-reference     int32 position of the earlier object's size field (> 0)
//   new object         class part, int32 size, the object's own data (size bytes)
// Class part: base entries (int32 -2, FStreamer::writeString8 name, int16 version) for every base
// not yet recorded, nearest first, then the class entry (int32 -1, name, version); a class
// recorded before is the one int32 (position of its entry) | 0x80000000 instead.
//
// Errors are collected, not fatal: an object that cannot be made or read is skipped by its
// size and the next record is read in place. Each readObject reads its object against a clean
// result, so the object's own reader sees only its own errors; an error met before the call is
// the result again afterwards unless the call met one of its own, so a later good object
// cannot hide a damaged one from a caller that checks getResult at the end. A reader that
// recovers from a failed object and goes on says so with clearResult.
//
// Objects read are held by the archive until it is destroyed, so back-references reach living
// objects; objects written with sharing are held too, so that no later object can take a
// written one's address. Nesting is limited to kMaxNesting objects, counted while reading
// together with the levels the objects' readers hold open (getOpenLevels). One pass in one
// direction, one thread; the stream and the listener must outlive the archive.
class CmObjectArchive : public CmStreamContext
{
public:
    static constexpr int32_t kNegativeSize = -97; // a class back-reference with a negative size
    static constexpr int32_t kUnknownClass = -98; // a class name the registry does not know
    static constexpr int32_t kMaxNesting = 512;

    // Whether the result leaves the stream's place in the records lost (a stream failure or a
    // negative size), so that a read cannot go on with the next record.
    static bool lostPlace(int32_t result) { return result == kStreamFailed || result == kNegativeSize; }

    CmObjectArchive(FStream& stream, bool writing, IStreamErrorListener* listener = nullptr);
    ~CmObjectArchive() override;
    CmObjectArchive(const CmObjectArchive&) = delete;
    CmObjectArchive& operator=(const CmObjectArchive&) = delete;

    // One object record. False (with nothing further written) when the result is already an
    // error, in reading mode, when a write fails or the nesting is too deep (-100), or when the
    // object's own writing fails (-100 with its class name).
    bool writeObject(const CmObject* object, bool shared = true) override;
    // One object with a reference for the caller; null in writing mode, after a stream
    // failure, for a null record and on every error (the result and the listener say which).
    // With a class name, only objects of that class or derived from it are answered. The
    // flag is not used: every object read can be referred to. An error pending at the call
    // stays the result when the call meets none; the listener is told of each error once.
    CmObject* readObject(const char* className, bool shared = true) override;
    // The class part of a record (a back-reference when the class was recorded); false on a
    // failed write or for null.
    bool writeClass(const MetaClass* record) override;
    // Reads a class part and the size field behind it. Answers the class of a new object with
    // its recorded version; null with tag 0 for a null record or a skipped object, with the
    // positive tag for an object back-reference (left to the caller), and on errors.
    const MetaClass* readClass(int32_t& tag, int16_t& version) override;

    // Seeks to the end of the innermost object's data; false in writing mode, outside an object
    // and when the seek fails (recorded as kStreamFailed).
    bool skipRestOfRecord() override;
    // -1 in writing mode and outside an object.
    int64_t countRestOfRecord() const override;
    bool isBeingRead(const CmObject* object) const override;
    // True unless the result leaves the place lost (lostPlace): an object not made or not read
    // was passed over by its size.
    bool canReadOn() override { return !lostPlace(getResult()); }

    // The version of the first class-table entry whose class has the name; 0 without one.
    int16_t getClassVersion(const char* className) const;
    // The class version recorded for the class in the object archive being read; the class's
    // own version for any other context.
    static int16_t storedVersion(const CmStreamContext& archive, const MetaClass& record);
    // Keeps one more reference to an object read by this archive until the archive goes; false
    // for an object it did not read.
    bool holdReference(CmObject* object);
    // A class part followed by the int32 0.
    bool writeClassOnly(const MetaClass* record);
    // Reads what writeClassOnly wrote and makes its version the current one; null on errors.
    const MetaClass* readClassOnly();
    // Writing mode: the position recorded for an object or class record, else -1.
    int32_t getWrittenPosition(const void* address) const;
    int64_t getStart() const { return start_; }

    // Files named relative to the user settings folder; ".bin" is appended to a name without
    // it. Saving writes a temporary file beside the target that replaces it only when all was
    // written, so a failed save leaves an existing file as it was.
    static bool saveObjectToFile(const ConstString& fileName, const CmObject& object);
    // Looks in the user settings folder, then in the program folder. False when no file opens,
    // the object's reading fails or the stream fails.
    static bool loadObjectFromFile(const ConstString& fileName, CmObject& object);
    static bool removeFile(const ConstString& fileName);
    // Gives the first file the name of the second; refused when that one exists.
    static bool renameFile(const ConstString& from, const ConstString& to);
    static bool fileExists(const ConstString& fileName);
    // "Tarvolund BIN File", Mac type "DATA", extension "bin".
    static const FFileType& binFileType();

private:
    struct ClassPart
    {
        const MetaClass* record = nullptr;
        int16_t version = 0;
        int32_t tag = 0;
        int32_t size = 0;
        int64_t dataStart = 0; // absolute stream position of the object's data
    };
    struct ObjectEntry
    {
        int32_t position;
        CmObject* object;
        int32_t count; // references the archive releases at destruction
    };
    struct ClassEntry
    {
        int32_t position;
        const MetaClass* record;
        int16_t version;
    };
    struct WrittenEntry
    {
        const void* address;
        int32_t position;
    };

    int32_t relativePosition();
    bool enterWritten(const void* address, int32_t position);
    bool writeEntry(int32_t tag, const MetaClass* record);

    bool readClassPart(ClassPart& part);
    // The entry at a class back-reference's position, read there (and entered) when it is not
    // in the table; the stream position is kept. False when no entry can be read there.
    bool resolveClass(int32_t position, int32_t referencePosition, ClassEntry& resolved);
    void skipObject(ClassPart& part);
    bool dataFits(int64_t dataStart, int32_t size) const;
    void seekToEnd(const ClassPart& part);
    CmObject* readNewObject(const ClassPart& part, const char* className);
    CmObject* readBackReference(int32_t tag, const char* className);
    CmObject* readRecord(const char* className);

    void enterClass(const ClassEntry& entry);
    const ClassEntry* findClass(int32_t position) const;
    ObjectEntry* findObject(int32_t position);
    void removeObject(int32_t position);

    int64_t start_;
    int64_t limit_ = 0; // reading: the end of the innermost object's data, or of the stream
    int32_t nesting_ = 0;
    std::vector<std::vector<WrittenEntry>> written_;
    std::vector<CmObject*> retained_;
    std::vector<const CmObject*> beingRead_; // the objects whose records are open, outermost first
    std::vector<ObjectEntry> objects_;
    std::vector<ClassEntry> classes_;
};

} // namespace vorn
