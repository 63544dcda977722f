// FRiffArchive: writing, indexing, reading, cutting and appending the named objects of a RIFF
// file.
#include "storage/friffarchive.h"

#include "base/fstreamer.h"
#include "collect/fmemorystream.h"
#include "collect/fstream.h"
#include "storage/cmobjectarchive.h"
#include "storage/fbufferedstream.h"
#include "storage/ffilestream.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

constexpr int64_t kMoveBlock = 1024;
constexpr int64_t kHeaderBytes = 12;

bool writeText(FStreamer& streamer, const String& text)
{
    String copy(text);
    const char* bytes = copy.text8();
    const int32_t length = bytes ? int32_t(std::strlen(bytes)) : 0;
    return streamer.writeInt32(length) && (length == 0 || streamer.writeRaw(bytes, length) == length);
}

} // namespace

FRiffArchive::FRiffArchive(FStream& stream) : stream_(stream), chunker_(stream)
{
}

FRiffArchive::~FRiffArchive() = default;

bool FRiffArchive::addObject(const ConstString& name, CmObject* object)
{
    if (!object)
        return false;
    auto entry = std::make_unique<FRiffArchiveEntry>();
    entry->name = String(name);
    entry->className.assign8(object->className());
    entry->object = object;
    entries_.push_back(std::move(entry));
    return true;
}

bool FRiffArchive::writeNames(const FRiffArchiveEntry& entry)
{
    return writeText(stream_, entry.name) && writeText(stream_, entry.className);
}

bool FRiffArchive::writeEntry(FRiffArchiveEntry& entry)
{
    entry.rootStart = stream_.tell();
    if (entry.rootStart < 0 || !chunker_.beginChunk(kRootChunk) || !writeNames(entry) || !chunker_.endChunk())
        return false;
    entry.dataStart = stream_.tell();
    if (!chunker_.beginChunk(kArchChunk))
        return false;
    {
        CmObjectArchive archive(stream_, true);
        if (!archive.writeObject(entry.object) || archive.getResult() != 0)
            return false;
    }
    if (!chunker_.endChunk())
        return false;
    entry.archSize = stream_.tell() - entry.dataStart;
    return true;
}

bool FRiffArchive::writeArchive(int32_t formType)
{
    bool written = chunker_.beginForm(formType);
    for (size_t i = 0; written && i < entries_.size(); ++i)
        written = writeEntry(*entries_[i]);
    if (written)
        written = chunker_.endForm() && cutAtPosition();
    if (!written && stream_.seek(0, FStreamer::kSeekSet) == 0) {
        // What was written is no archive: without this a size of 0 would read as an empty one.
        stream_.writeInt32(0);
        stream_.seek(0, FStreamer::kSeekEnd);
    }
    return written;
}

bool FRiffArchive::readFormHeader(int32_t& form, int32_t& size)
{
    int32_t identifier = 0;
    if (stream_.seek(0, FStreamer::kSeekSet) != 0 || !stream_.readInt32(identifier) || !stream_.readInt32(size) ||
        !stream_.readInt32(form))
        return false;
    return identifier == FRiffFile::kRiffIdentifier;
}

bool FRiffArchive::readNames(FRiffArchiveEntry& entry, int32_t length)
{
    int64_t used = 0;
    for (String* text : {&entry.name, &entry.className}) {
        int32_t count = 0;
        if (!stream_.readInt32(count) || count < 0)
            return false;
        used += 4 + int64_t(count);
        if (used > length)
            return false;
        std::vector<char> bytes(size_t(count) + 1, 0);
        if (count > 0 && stream_.readRaw(bytes.data(), count) != count)
            return false;
        text->assign8(bytes.data(), count);
    }
    return true;
}

bool FRiffArchive::readIndex(int32_t formType)
{
    clearEntries();
    int32_t form = 0;
    int32_t size = 0;
    if (!readFormHeader(form, size) || form != formType)
        return false;
    if (size < 5)
        return true;
    if (!readChunks(size)) {
        clearEntries();
        return false;
    }
    return true;
}

bool FRiffArchive::readChunks(int64_t remaining)
{
    for (;;) {
        const int64_t position = stream_.tell();
        int32_t identifier = 0;
        int32_t length = 0;
        if (position < 0 || !chunker_.readChunkHeader(identifier, length))
            return false;
        const int64_t end = position + 8 + length;
        if (identifier == kRootChunk) {
            auto entry = std::make_unique<FRiffArchiveEntry>();
            if (!readNames(*entry, length))
                return false;
            entry->rootStart = position;
            entry->dataStart = end;
            entries_.push_back(std::move(entry));
        } else if (identifier == kArchChunk) {
            if (entries_.empty())
                return false;
            FRiffArchiveEntry& last = *entries_.back();
            if (last.archSize == 0 && last.dataStart == position)
                last.archSize = int64_t(length) + 8;
        }
        if (stream_.seek(end, FStreamer::kSeekSet) != end)
            return false;
        remaining -= int64_t(length) + 8;
        if (remaining <= 4)
            return true;
    }
}

bool FRiffArchive::readIndexFromStream()
{
    int32_t form = 0;
    int32_t size = 0;
    if (!readFormHeader(form, size)) {
        clearEntries();
        return false;
    }
    return readIndex(form);
}

int32_t FRiffArchive::findEntry(const ConstString& name) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->name.compare(name) == 0)
            return int32_t(i);
    return -1;
}

CmObject* FRiffArchive::getObject(const ConstString& name, IStreamErrorListener* context)
{
    const int32_t index = findEntry(name);
    if (index < 0)
        return nullptr;
    FRiffArchiveEntry& entry = *entries_[size_t(index)];
    if (entry.loaded) {
        entry.loaded->addRef();
        return entry.loaded.get();
    }
    if (entry.archSize < 8 || stream_.seek(entry.dataStart + 8, FStreamer::kSeekSet) != entry.dataStart + 8)
        return nullptr;
    CmObject* object = nullptr;
    {
        CmObjectArchive archive(stream_, false, context);
        object = archive.readObject(entry.className.text8());
    }
    if (object)
        entry.loaded = object;
    return object;
}

bool FRiffArchive::patchFormSize()
{
    return stream_.seek(0, FStreamer::kSeekEnd) >= kHeaderBytes && chunker_.endForm();
}

bool FRiffArchive::cutAtPosition()
{
    const int64_t end = stream_.tell();
    if (end < 0)
        return false;
    if (stream_.isTypeOf("FFileStream", true))
        return static_cast<FFileStream&>(stream_).truncate(end);
    if (stream_.isTypeOf("FMemoryStream", true))
        return static_cast<FMemoryStream&>(stream_).setSize(end);
    if (stream_.isTypeOf("FBufferedStream", true))
        return static_cast<FBufferedStream&>(stream_).truncate(end);
    return stream_.seek(0, FStreamer::kSeekEnd) == end;
}

bool FRiffArchive::moveTail(int64_t from, int64_t distance)
{
    const int64_t length = stream_.seek(0, FStreamer::kSeekEnd);
    if (length < 0 || from > length)
        return false;
    if (distance == 0)
        return true;
    FFileStream* file = stream_.isTypeOf("FFileStream", true) ? static_cast<FFileStream*>(&stream_) : nullptr;
    if (distance > 0)
        return file && file->truncate(length + distance);
    if (from + distance < 0)
        return false;
    char block[kMoveBlock];
    for (int64_t source = from; source < length;) {
        const int64_t count = std::min(kMoveBlock, length - source);
        if (stream_.seek(source, FStreamer::kSeekSet) != source || stream_.readRaw(block, count) != count ||
            stream_.seek(source + distance, FStreamer::kSeekSet) != source + distance ||
            stream_.writeRaw(block, count) != count)
            return false;
        source += count;
    }
    return file && file->truncate(length + distance);
}

bool FRiffArchive::removeObject(const ConstString& name)
{
    if (!readIndexFromStream())
        return false;
    const int32_t index = findEntry(name);
    if (index < 0)
        return false;
    const FRiffArchiveEntry& entry = *entries_[size_t(index)];
    const int64_t end = entry.dataStart + entry.archSize;
    const int64_t cut = end - entry.rootStart;
    clearEntries();
    return moveTail(end, -cut) && patchFormSize();
}

bool FRiffArchive::appendObject(const ConstString& name, CmObject* object)
{
    if (!object || !readIndexFromStream() || findEntry(name) >= 0)
        return false;
    auto entry = std::make_unique<FRiffArchiveEntry>();
    entry->name = String(name);
    entry->className.assign8(object->className());
    entry->object = object;
    if (stream_.seek(0, FStreamer::kSeekEnd) < kHeaderBytes || !writeEntry(*entry) || !patchFormSize())
        return false;
    entry->object = nullptr;
    entries_.push_back(std::move(entry));
    return true;
}

bool FRiffArchive::replaceObject(const ConstString& name, CmObject* object)
{
    if (!readIndexFromStream())
        return false;
    if (findEntry(name) >= 0 && !removeObject(name))
        return false;
    return appendObject(name, object);
}

const char16_t* FRiffArchive::getEntryName(int32_t index) const
{
    return index >= 0 && index < getEntryCount() ? entries_[size_t(index)]->name.text16() : nullptr;
}

const char16_t* FRiffArchive::getEntryClassName(int32_t index) const
{
    return index >= 0 && index < getEntryCount() ? entries_[size_t(index)]->className.text16() : nullptr;
}

CmObject* FRiffArchive::readObjectFromStream(FStream* stream, const ConstString& name)
{
    if (!stream)
        return nullptr;
    FRiffArchive archive(*stream);
    return archive.readIndexFromStream() ? archive.getObject(name) : nullptr;
}

bool FRiffArchive::removeObjectFromStream(FStream* stream, const ConstString& name)
{
    return stream && FRiffArchive(*stream).removeObject(name);
}

bool FRiffArchive::addObjectToStream(FStream* stream, const ConstString& name, CmObject* object)
{
    return stream && FRiffArchive(*stream).appendObject(name, object);
}

bool FRiffArchive::replaceObjectInStream(FStream* stream, const ConstString& name, CmObject* object)
{
    return stream && FRiffArchive(*stream).replaceObject(name, object);
}

} // namespace vorn
