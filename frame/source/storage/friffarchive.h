// FRiffArchive: named objects in one RIFF file, each a "ROOT" chunk with its name and class
// name followed by an "ARCH" chunk holding the object as the binary object archive writes it;
// objects are read one at a time, and single objects are cut out of a file or appended to it.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/friffile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class FStream;
class IStreamErrorListener;

// One object of the archive.
struct FRiffArchiveEntry
{
    String name;
    String className;
    // Writing: the object to write, not retained (the caller keeps it alive until written).
    CmObject* object = nullptr;
    // Reading: the object once loaded; the entry keeps a reference of its own, so that a later
    // request still finds it alive.
    IPtr<CmObject> loaded;
    int64_t rootStart = 0; // the position of the "ROOT" chunk header
    int64_t dataStart = 0; // the position right after the "ROOT" chunk, where "ARCH" begins
    int64_t archSize = 0;  // the "ARCH" chunk with its 8-byte header; 0 when the entry has none
};

// Layout, every integer 32 bits in the stream's byte order: "RIFF" (0x52494646), the form size
// (the stream length minus 12 when written), the form type; then chunks {identifier, data
// length, data} without padding. "ROOT" data: int32 length and the 8-bit characters of the name,
// then of the class name. "ARCH" data: one CmObjectArchive record. Chunks of other identifiers
// are skipped. The stream is not owned and must outlive the archive; one thread at a time.
class FRiffArchive
{
public:
    static constexpr int32_t kRootChunk = 0x524F4F54; // "ROOT"
    static constexpr int32_t kArchChunk = 0x41524348; // "ARCH"
    // The form type of the binary project file.
    static constexpr int32_t kProjectForm = 0x5052564B; // "PRVK"

    explicit FRiffArchive(FStream& stream);
    ~FRiffArchive();
    FRiffArchive(const FRiffArchive&) = delete;
    FRiffArchive& operator=(const FRiffArchive&) = delete;

    // Adds an entry for writeArchive with the object's class name; false for a null object.
    bool addObject(const ConstString& name, CmObject* object);
    // Writes the whole file from the start of the stream: the header, then every entry added;
    // the stream ends behind them. False when a write or an object's own writing fails; the stream then holds no archive
    // (its first word is 0), so that the partial file is never read as a valid one.
    bool writeArchive(int32_t formType);
    // Replaces the entries with those of the file. False (with no entries) for another first identifier or
    // form type, a short or oversized chunk header, an "ARCH" chunk before any "ROOT" chunk and
    // a name that reaches past its chunk. Only the first "ARCH" chunk right behind a "ROOT"
    // chunk belongs to it; others are skipped. A form size below 5 is an empty archive.
    bool readIndex(int32_t formType);
    // readIndex with the form type the file's header holds.
    bool readIndexFromStream();
    // The index of the first entry whose name equals the text exactly; -1 when none.
    int32_t findEntry(const ConstString& name) const;
    // The object of that name with one reference for the caller, read from its "ARCH" chunk on
    // the first request (only the objects of the class the entry names); the same object on
    // later ones. Null when the name is unknown, the entry has no data or the object cannot be
    // read. The context hears the errors of the read.
    CmObject* getObject(const ConstString& name, IStreamErrorListener* context = nullptr);
    // Cuts the entry's chunks out of the file and patches the form size; the index is emptied
    // (read it again). False when the name is unknown or the stream cannot be cut: only file
    // streams can, so a memory stream answers false with its bytes moved.
    bool removeObject(const ConstString& name);
    // Writes a new entry at the end and patches the form size; false when the name is present
    // already (the file unchanged) or a write fails.
    bool appendObject(const ConstString& name, CmObject* object);
    // removeObject when the name is present, then appendObject; false when the removal fails.
    bool replaceObject(const ConstString& name, CmObject* object);

    int32_t getEntryCount() const { return int32_t(entries_.size()); }
    // Null out of range.
    const char16_t* getEntryName(int32_t index) const;
    const char16_t* getEntryClassName(int32_t index) const;

    // Each makes an archive over the stream for one job; a null stream gives null or false.
    static CmObject* readObjectFromStream(FStream* stream, const ConstString& name);
    static bool removeObjectFromStream(FStream* stream, const ConstString& name);
    static bool addObjectToStream(FStream* stream, const ConstString& name, CmObject* object);
    static bool replaceObjectInStream(FStream* stream, const ConstString& name, CmObject* object);

private:
    void clearEntries() { entries_.clear(); }
    bool writeEntry(FRiffArchiveEntry& entry);
    bool writeNames(const FRiffArchiveEntry& entry);
    // The two names of a "ROOT" chunk of the data length; false when one reaches past it.
    bool readNames(FRiffArchiveEntry& entry, int32_t length);
    bool readFormHeader(int32_t& form, int32_t& size);
    // The entries of the chunks behind the header, until the form size leaves 4 bytes or less.
    bool readChunks(int64_t remaining);
    // Ends the stream at the position, so that no older bytes stay behind a rewritten file;
    // a stream of another kind must end there already.
    bool cutAtPosition();
    // Patches the form size from the stream's length.
    bool patchFormSize();
    // Moves the bytes from `from` to the end by distance (negative: towards the start, then the
    // file is cut; positive: the file only grows). False when from lies past the end or the
    // stream is not a file stream.
    bool moveTail(int64_t from, int64_t distance);

    FStream& stream_;
    FRiffFile chunker_;
    std::vector<std::unique_ptr<FRiffArchiveEntry>> entries_;
};

} // namespace vorn
