// FResourceArchive: reading, building and rewriting resource archive files.
#include "storage/fresourcearchive.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/utranslatedstring.h"
#include "storage/fcomponentregistry.h"
#include "storage/fcompressionengine.h"
#include "storage/fcompressionstream.h"
#include "storage/ffilestream.h"
#include "storage/flistingorder.h"
#include "storage/fnfilesystem.h"
#include "storage/fvfilesystem.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <sys/stat.h>

namespace vorn {

namespace {

FUnknown* createResourceArchive() { return new FResourceArchive; }

std::atomic<float> gCompressionLevel{0.5f};
std::atomic<bool> gShowErrors{false};
std::atomic<FResourceArchive::Alert> gAlert{nullptr};

const UTranslatedString kCompressionError("Resource File Error: Compression not supported!");

constexpr int32_t kCopyBlock = 65536;

bool isZeroId(const char* text)
{
    for (int i = 0; i < 32; ++i)
        if (text[i] != '0' && text[i] != 0)
            return false;
    return true;
}

FResourceEntry* asEntry(FFileArchiveNode* node) { return static_cast<FResourceEntry*>(node); }

// The engine of the id, or the first of the category "Compression Engine"; null when none.
IPtr<FCompressionEngine> makeEngine(const FUID* engineId)
{
    FComponentRegistry& registry = FComponentRegistry::instance();
    FComponentDescription* description =
        engineId ? registry.findByID(*engineId) : registry.getClassDescription("Compression Engine", 0);
    if (!description)
        return nullptr;
    CmObject* component = description->createComponent(nullptr);
    if (!component)
        return nullptr;
    if (!component->isTypeOf("FCompressionEngine", true)) {
        component->release();
        return nullptr;
    }
    return IPtr<FCompressionEngine>::adopt(static_cast<FCompressionEngine*>(component));
}

// The smallest power of ten that brings the total into the 32-bit range of a progress hook.
int64_t progressScale(uint64_t total)
{
    int64_t scale = 1;
    while (total / uint64_t(scale) > uint64_t(INT32_MAX))
        scale *= 10;
    return scale;
}

const FFileType* detectResourceArchive(const uint8_t* bytes, int32_t count)
{
    return count >= FResourceArchive::kHeaderSize &&
                   std::memcmp(bytes, FResourceArchive::kHeader, FResourceArchive::kHeaderSize) == 0
               ? &FResourceArchive::fileType()
               : nullptr;
}

// The virtual file system's handler of archive files: the archive opened on the path, or null.
FFileSystem* openArchiveFileSystem(FPath* path)
{
    FResourceArchive* archive = new (std::nothrow) FResourceArchive(path);
    if (archive && !archive->open()) {
        archive->release();
        return nullptr;
    }
    return archive;
}

// What copying a file entry into a new archive changes in it.
struct EntryState
{
    FResourceEntry* entry;
    int32_t flags;
    int32_t nodeFlags;
    int64_t offset;
    int64_t storedSize;
    int64_t size;
};

void collectEntryStates(FFileArchiveNode* folder, std::vector<EntryState>& states)
{
    for (FFileArchiveNode* child = folder->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->isFolder()) {
            collectEntryStates(child, states);
            continue;
        }
        FResourceEntry* entry = asEntry(child);
        states.push_back({entry, entry->getFlags(), child->getNodeFlags(), entry->getOffset(), entry->getStoredSize(),
                          entry->getSize()});
    }
}

void restoreEntryStates(const std::vector<EntryState>& states)
{
    for (const EntryState& state : states) {
        state.entry->setFlags(state.flags);
        state.entry->setNodeFlags(state.nodeFlags);
        state.entry->setOffset(state.offset);
        state.entry->setStoredSize(state.storedSize);
        state.entry->setSize(state.size);
    }
}

OneTimeProcedure gResourceArchiveInit(true, &FResourceArchive::registerFileType, "FResourceArchive", 0);

} // namespace

MetaClass FResourceArchive::metaClass("FResourceArchive", &createResourceArchive, nullptr, &FFileSystem::metaClass);

FResourceArchive::FResourceArchive(FPath* archivePath) : FFileArchive(archivePath) {}

FResourceArchive::FResourceArchive(FStream* stream) : FFileArchive(stream) {}

FResourceArchive::~FResourceArchive()
{
    finishArchiveFile(false);
    FResourceArchive::close();
}

void FResourceArchive::setCompressionLevel(float level) { gCompressionLevel = level; }

float FResourceArchive::getCompressionLevel() { return gCompressionLevel; }

const FFileType& FResourceArchive::fileType()
{
    static const FFileType type(u"Tarvolund Resource File", u"TRFF", u"trf", u"trf", nullptr);
    return type;
}

bool FResourceArchive::registerFileType()
{
    static std::once_flag once;
    std::call_once(once, [] {
        FFileType::registerType(&fileType());
        FFileType::registerDetector(&detectResourceArchive);
        FVFileSystem::registerHandler(&fileType(), &openArchiveFileSystem);
    });
    return true;
}

FFileArchiveNode* FResourceArchive::createNode(bool folder)
{
    return new FResourceEntry(folder ? FResourceEntry::kFolderRecord : FResourceEntry::kFileRecord);
}

bool FResourceArchive::setCompressionEngine(const FUID* engineId)
{
    engine_ = makeEngine(engineId);
    return engine_ != nullptr;
}

bool FResourceArchive::close()
{
    engine_.reset();
    version_ = 0;
    return FFileArchive::close();
}

// --- Reading -----------------------------------------------------------------------------------

bool FResourceArchive::open()
{
    if (!FFileArchive::open())
        return false;
    FStream& stream = *getStream();
    stream.setByteOrder(FStreamer::kLittleEndian);
    bool unknownEngine = false;
    if (!readDirectory(stream, unknownEngine)) {
        close();
        if (Alert alert = gAlert.load(); alert && unknownEngine && gShowErrors)
            alert(kCompressionError.text());
        return false;
    }
    return true;
}

void FResourceArchive::setShowErrors(bool show) { gShowErrors = show; }

bool FResourceArchive::getShowErrors() { return gShowErrors; }

FResourceArchive::Alert FResourceArchive::setAlert(Alert alert) { return gAlert.exchange(alert); }

bool FResourceArchive::readDirectory(FStream& stream, bool& unknownEngine)
{
    const int64_t fileSize = stream.seek(0, FStreamer::kSeekEnd);
    if (fileSize < kHeaderSize + 16 || stream.seek(0, FStreamer::kSeekSet) != 0)
        return false;
    char header[kHeaderSize];
    if (stream.readRaw(header, kHeaderSize) != kHeaderSize || std::memcmp(header, kHeader, kHeaderSize) != 0)
        return false;

    char magic[4];
    if (stream.seek(fileSize - 4, FStreamer::kSeekSet) < 0 || stream.readRaw(magic, 4) != 4)
        return false;
    int32_t version = 0;
    if (std::memcmp(magic, "TRFF", 4) == 0 || std::memcmp(magic, "SRFF", 4) == 0)
        version = 1;
    else if (std::memcmp(magic, "TRF2", 4) == 0)
        version = 2;
    else if (std::memcmp(magic, "TRF3", 4) == 0)
        version = 3;
    else
        return false;
    const int32_t trailerSize = version == 1 ? 16 : 48;
    if (fileSize < kHeaderSize + trailerSize || stream.seek(fileSize - trailerSize, FStreamer::kSeekSet) < 0)
        return false;
    char engineText[33] = {};
    if (version >= 2 && stream.readRaw(engineText, 32) != 32)
        return false;
    int32_t directorySize = 0;
    int32_t recordCount = 0;
    int32_t storedTrailerSize = 0;
    if (!stream.readInt32(directorySize) || !stream.readInt32(recordCount) || !stream.readInt32(storedTrailerSize))
        return false;
    // A trailer that contradicts itself or the file's size is refused before anything is read.
    const int64_t dataEnd = fileSize - trailerSize - directorySize;
    const int32_t smallestRecord = version >= 3 ? 21 : 13;
    if (storedTrailerSize != trailerSize || directorySize < 0 || recordCount < 0 || dataEnd < kHeaderSize ||
        int64_t(recordCount) * smallestRecord > directorySize)
        return false;

    if (version >= 2 && !isZeroId(engineText)) {
        FUID engineId;
        unknownEngine = !engineId.fromString(engineText) || !engineId.isValid() || !setCompressionEngine(&engineId);
        if (unknownEngine)
            return false;
    }

    IPtr<FMemoryStream> directoryStream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    FMemoryStream& directory = *directoryStream;
    directory.setByteOrder(FStreamer::kLittleEndian);
    if (!directory.setSize(directorySize) || stream.seek(dataEnd, FStreamer::kSeekSet) != dataEnd ||
        stream.readRaw(directory.getData(), directorySize) != directorySize)
        return false;
    directory.rewind();

    setRoot(createNode(true));
    FFileArchiveNode* folder = getRoot();
    int32_t depth = 0;
    for (int32_t i = 0; i < recordCount; ++i) {
        int32_t flags = 0;
        int64_t offset = 0;
        int64_t storedSize = 0;
        int64_t size = 0;
        if (!directory.readInt32(flags))
            return false;
        if (version >= 3) {
            if (!directory.readInt64(offset) || !directory.readInt64(storedSize))
                return false;
            if ((flags & FResourceEntry::kCompressed) && !directory.readInt64(size))
                return false;
        } else {
            int32_t offset32 = 0;
            int32_t stored32 = 0;
            int32_t size32 = 0;
            if (!directory.readInt32(offset32) || !directory.readInt32(stored32))
                return false;
            if ((flags & FResourceEntry::kCompressed) && !directory.readInt32(size32))
                return false;
            offset = offset32;
            storedSize = stored32;
            size = size32;
        }
        if (!(flags & FResourceEntry::kCompressed))
            size = storedSize;
        char16_t name[kMaxNameLength + 1];
        const int64_t nameStart = directory.tell();
        directory.readStringUtf8(name, kMaxNameLength + 1);
        const int64_t nameEnd = directory.tell();
        // The name must end with its zero byte inside the directory.
        if (nameEnd <= nameStart || directory.getData()[nameEnd - 1] != 0)
            return false;
        const String nameText(name);
        const bool isFolder = (flags & FResourceEntry::kFolderRecord) != 0;

        if (isFolder && nameText.compare(String(u"..")) == 0) {
            if (depth == 0)
                break;
            folder = folder->getParent();
            --depth;
            continue;
        }
        if (!isPlainName(nameText))
            return false;
        if (!isFolder && (offset < kHeaderSize || storedSize < 0 || size < 0 || offset > dataEnd ||
                          storedSize > dataEnd - offset))
            return false;
        IPtr<FResourceEntry> entry = IPtr<FResourceEntry>::adopt(new FResourceEntry(flags));
        entry->setName(nameText);
        if (!isFolder) {
            entry->setOffset(offset);
            entry->setStoredSize(storedSize);
            entry->setSize(size);
        }
        FResourceEntry* added = entry.get();
        folder->addChild(entry.detach());
        if (isFolder) {
            if (++depth > kMaxFolderDepth)
                return false;
            folder = added;
        }
    }
    version_ = version;
    return true;
}

FStream* FResourceArchive::openEntry(FFileArchiveNode* node, int32_t mode, int32_t* error)
{
    // Also with write: an entry opened for writing reaches here uncached only when its copy into
    // the cache failed, and then its content is still the decompressed one, read only.
    if (!node || !isOpen() || node->isFolder() || node->isDeleted() || node->isCached() ||
        !(asEntry(node)->getFlags() & FResourceEntry::kCompressed))
        return FFileArchive::openEntry(node, mode, error);
    if (node->getOffset() < 0 || node->getStoredSize() <= 0)
        return nullptr;
    FStream* window = openSubStream(node);
    if (!window)
        return nullptr;
    // The compression stream holds the window from now on; it closes with it.
    auto* stream = new FCompressionStream(window, engine_);
    window->release();
    if (!stream->beginDecompress(node->getSize())) {
        stream->release();
        return nullptr;
    }
    return stream;
}

int64_t FResourceArchive::getStreamSize(FStream* stream)
{
    if (stream && stream->isTypeOf("FCompressionStream", true))
        return std::max<int64_t>(0, static_cast<FCompressionStream*>(stream)->getExpectedSize());
    return FFileArchive::getStreamSize(stream);
}

// --- Writing -----------------------------------------------------------------------------------

bool FResourceArchive::createArchiveFile(int32_t flags, const FUID* engineId, FProgressHook*)
{
    finishArchiveFile(false);
    close();
    FPath* path = getArchivePath();
    if (!path)
        return false;
    if ((flags & kCompress) && !setCompressionEngine(engineId))
        return false;
    writeStream_ = FNFileSystem::instance().createStream(path, kStreamRead | kStreamWrite | kStreamShareRead, nullptr);
    if (!writeStream_)
        return false;
    writeStream_->setByteOrder(FStreamer::kLittleEndian);
    if (writeStream_->writeRaw(kHeader, kHeaderSize) != kHeaderSize) {
        finishArchiveFile(false);
        return false;
    }
    setRoot(createNode(true));
    return true;
}

bool FResourceArchive::finishArchiveFile(bool commit)
{
    if (!writeStream_)
        return false;
    FStream* stream = writeStream_;
    writeStream_ = nullptr;
    if (!commit || !stream->isOk())
        if (stream->isTypeOf("FFileStream", true))
            static_cast<FFileStream*>(stream)->discard();
    const bool ok = FNFileSystem::instance().closeStream(stream);
    return commit && ok;
}

bool FResourceArchive::shouldCompress(FStream& source, FResourceEntry& entry)
{
    if (!engine_ || (entry.getNodeFlags() & FFileArchiveNode::kStoreUncompressed))
        return false;
    if (engine_->getEngineKind() & 0x2)
        return true;
    source.rewind();
    return FCompressionStream::estimateRatio(source, engine_, gCompressionLevel) < 1.0f;
}

bool FResourceArchive::addEntryData(FStream& source, FResourceEntry& entry, FProgressHook* progress)
{
    FStream* target = writeStream_;
    if (!target)
        return false;
    if (pathFilter_)
        pathFilter_->entryWritten(this, &entry);
    const bool compress = shouldCompress(source, entry);
    source.rewind();
    const int64_t offset = target->tell();
    if (offset < 0)
        return false;
    entry.setOffset(offset);
    if (compress) {
        if (!FCompressionStream::compress(source, *target, engine_, gCompressionLevel, progress))
            return false;
        entry.setStoredSize(target->tell() - offset);
        entry.setSize(source.tell());
        entry.setFlags(entry.getFlags() | FResourceEntry::kCompressed);
        return target->isOk() && source.isOk();
    }
    std::vector<uint8_t> block(kCopyBlock);
    int64_t total = 0;
    bool ok = true;
    for (;;) {
        const int64_t got = source.readRaw(block.data(), kCopyBlock);
        if (got <= 0)
            break;
        const int64_t put = target->writeRaw(block.data(), got);
        if (put > 0)
            total += put;
        if (put != got) {
            ok = false;
            break;
        }
        if (progress) {
            progress->setValue(int32_t(total / std::max(1, progress->getScale())));
            if (progress->isCanceled()) {
                ok = false;
                break;
            }
        }
    }
    entry.setStoredSize(total);
    entry.setSize(total);
    entry.setFlags(entry.getFlags() & ~FResourceEntry::kCompressed);
    // A source that failed ends as it would at its end: what it gave is not the whole entry.
    return ok && target->isOk() && source.isOk();
}

bool FResourceArchive::writeDirectory() { return writeDirectoryOf(getRoot()); }

bool FResourceArchive::writeDirectoryOf(FFileArchiveNode* root)
{
    if (!writeStream_ || !root)
        return false;
    const int32_t version = engine_ ? 3 : 1;
    IPtr<FMemoryStream> directoryStream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    FMemoryStream& directory = *directoryStream;
    directory.setByteOrder(FStreamer::kLittleEndian);
    int32_t count = 0;
    bool ok = true;

    auto writeRecord = [&](int32_t flags, int64_t offset, int64_t stored, int64_t size, const String& name) {
        ok = ok && directory.writeInt32(flags | FResourceEntry::kWritten);
        if (version >= 3) {
            ok = ok && directory.writeInt64(offset) && directory.writeInt64(stored);
            if (flags & FResourceEntry::kCompressed)
                ok = ok && directory.writeInt64(size);
        } else {
            // The 32-bit format cannot hold larger values: such an archive is not written.
            ok = ok && offset <= INT32_MAX && stored <= INT32_MAX && size <= INT32_MAX;
            ok = ok && directory.writeInt32(int32_t(offset)) && directory.writeInt32(int32_t(stored));
            if (flags & FResourceEntry::kCompressed)
                ok = ok && directory.writeInt32(int32_t(size));
        }
        ok = ok && directory.writeStringUtf8(name.text16());
        ++count;
    };
    struct Writer
    {
        decltype(writeRecord)& write;
        void folder(FFileArchiveNode* node)
        {
            for (FFileArchiveNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
                if (child->isDeleted())
                    continue;
                FResourceEntry* entry = asEntry(child);
                if (child->isFolder()) {
                    write(FResourceEntry::kFolderRecord, 0, 0, 0, entry->name());
                    folder(child);
                    write(FResourceEntry::kFolderRecord, 0, 0, 0, String(u".."));
                } else {
                    write(entry->getFlags() & ~FResourceEntry::kFolderRecord, entry->getOffset(),
                          entry->getStoredSize(), entry->getSize(), entry->name());
                }
            }
        }
    };
    Writer{writeRecord}.folder(root);
    if (!ok || directory.getSize() > INT32_MAX)
        return false;

    const int32_t directorySize = int32_t(directory.getSize());
    if (version >= 3) {
        char engineText[33] = {};
        FUID engineId;
        engine_->getClassID(engineId);
        engineId.toString(engineText);
        ok = directory.writeRaw(engineText, 32) == 32;
    }
    ok = ok && directory.writeInt32(directorySize) && directory.writeInt32(count) &&
         directory.writeInt32(version >= 3 ? 48 : 16) &&
         directory.writeRaw(version >= 3 ? "TRF3" : "TRFF", 4) == 4;
    return ok && writeStream_->writeRaw(directory.getData(), directory.getSize()) == directory.getSize() &&
           writeStream_->isOk();
}

bool FResourceArchive::isArchiveFile(FNPath* path) const
{
    if (!writeStream_ || !writeStream_->isTypeOf("FFileStream", true))
        return false;
    char text[FNFileSystem::kNativeTextSize];
    struct stat file;
    struct stat archive;
    if (!FNFileSystem::getNativeText(*path, text) || ::stat(text, &file) != 0)
        return false;
    if (::fstat(static_cast<FFileStream*>(writeStream_)->getHandle(), &archive) == 0 &&
        file.st_dev == archive.st_dev && file.st_ino == archive.st_ino)
        return true;
    // The file the new one replaces when it is complete: the archive's last build.
    FPath* own = getArchivePath();
    char ownText[FNFileSystem::kNativeTextSize];
    return own && own->isTypeOf("FNPath", true) && FNFileSystem::getNativeText(*static_cast<FNPath*>(own), ownText) &&
           FNFileSystem::isSameFile(text, ownText);
}

bool FResourceArchive::addFolder(FNPath* folder, FResourceEntry* entry, int32_t depth, int32_t flags,
                                 FProgressHook* progress, bool* cancelled)
{
    FNFileSystem& native = FNFileSystem::instance();
    // Stored by name, so that the same folder makes the same archive whatever order the file
    // system lists it in; a folder that cannot be listed adds nothing.
    bool ok = true;
    for (const ListedEntry& listed : listEntriesAndLinksByName(native, folder, 1)) {
        if (*cancelled || (progress && progress->isCanceled()))
            return false;
        const IPtr<FNPath> path(static_cast<FNPath*>(listed.path.get()));
        const bool link = listed.link;
        const String& name = path->getName();
        if (path->isFolder()) {
            // A linked folder could lead back up the tree: it is not followed.
            if (!(flags & kRecursive) || link || (pathFilter_ && !pathFilter_->accepts(path)))
                continue;
            // A folder too deep to be read back is never stored; skipping empty folders, it is
            // still walked, so that it fails the build only with a file in it.
            if (!isPlainName(name) || (depth >= kMaxFolderDepth && !(flags & kSkipEmptyFolders))) {
                ok = false;
                continue;
            }
            IPtr<FResourceEntry> child = IPtr<FResourceEntry>::adopt(new FResourceEntry(FResourceEntry::kFolderRecord));
            child->setName(name);
            if (!addFolder(path, child, depth + 1, flags, progress, cancelled)) {
                if (*cancelled || (progress && progress->isCanceled()))
                    return false;
                ok = false;
            }
            // Skipping empty folders, a folder is kept only with a stored file or folder in it.
            if (!(flags & kSkipEmptyFolders) || child->getFirstChild())
                entry->addChild(child.detach());
            continue;
        }
        // Neither the file being written nor the archive file it replaces is packed into it.
        if (isArchiveFile(path) || (pathFilter_ && !pathFilter_->accepts(path)))
            continue;
        // A file in a folder too deep to be read back is not stored.
        if (!isPlainName(name) || depth > kMaxFolderDepth) {
            ok = false;
            continue;
        }
        FStream* source = native.openStream(path, kStreamRead | kStreamShareRead, nullptr);
        if (!source) {
            ok = false;
            continue;
        }
        IPtr<FResourceEntry> child = IPtr<FResourceEntry>::adopt(new FResourceEntry(FResourceEntry::kFileRecord));
        child->setName(name);
        bool written;
        if (progress) {
            progress->setText(name.text16());
            UFileArchiveLocalHook local(*progress);
            written = addEntryData(*source, *child, &local);
        } else {
            written = addEntryData(*source, *child, nullptr);
        }
        native.closeStream(source);
        if (!written) {
            if (*cancelled || (progress && progress->isCanceled()))
                return false;
            ok = false;
        }
        if (written && child->getStoredSize() >= 1)
            entry->addChild(child.detach());
    }
    return ok;
}

bool FResourceArchive::createFromFolder(FPath* folder, int32_t flags, FProgressHook* progress, const FUID* engineId)
{
    if (!folder || !folder->isTypeOf("FNPath", true) || !folder->isFolder())
        return false;
    if (!createArchiveFile(flags, engineId, progress))
        return false;
    FNFileSystem& native = FNFileSystem::instance();
    bool cancelled = false;
    if (progress) {
        uint64_t total = 0;
        native.countFiles(folder, false, (flags & kRecursive) != 0, &total);
        const int64_t scale = progressScale(total);
        progress->setScale(int32_t(std::min<int64_t>(scale, INT32_MAX)));
        progress->setCancelFlag(&cancelled);
        progress->setText(u"");
        progress->setMin(0);
        progress->setMax(int32_t(total / uint64_t(scale)));
        progress->setValue(0);
        progress->begin();
    }
    bool ok = addFolder(static_cast<FNPath*>(folder), asEntry(getRoot()), 0, flags, progress, &cancelled);
    const bool stopped = cancelled || (progress && progress->isCanceled());
    const bool written = !stopped && writeDirectory();
    if (progress) {
        progress->end();
        progress->setCancelFlag(nullptr);
    }
    if (!finishArchiveFile(written))
        ok = false;
    // The archive is read back from the file now in place.
    if (!open())
        ok = false;
    return ok && written;
}

// --- Rewriting ---------------------------------------------------------------------------------

bool FResourceArchive::copyEntries(FFileArchiveNode* folder, FResourceArchive& target, FProgressHook* progress,
                                   bool* cancelled)
{
    for (FFileArchiveNode* child = folder->getFirstChild(); child; child = child->getNextSibling()) {
        if (*cancelled || (progress && progress->isCanceled()))
            return false;
        if (child->isDeleted())
            continue;
        if (child->isFolder()) {
            if (!copyEntries(child, target, progress, cancelled))
                return false;
            continue;
        }
        // Opened as it is found in the walk: a look-up by its path would search the whole folder
        // again for every entry.
        FStream* source = openEntry(child, kStreamRead, nullptr);
        if (!source) {
            bool stop = true;
            if (pathFilter_)
                pathFilter_->missingFile(this, asEntry(child), stop);
            if (stop)
                return false;
            // Left out of the new directory: its old offsets mean nothing in the new file.
            child->setNodeFlags(child->getNodeFlags() | FFileArchiveNode::kDeleted);
            continue;
        }
        if (progress) {
            String text;
            text.printf8("Adding File: %s...", asEntry(child)->name().text8());
            progress->setText(text.text16());
        }
        // A damaged compressed entry reads short: it must not be stored cut off as a success.
        const bool decompressing = source->isTypeOf("FCompressionStream", true);
        const int64_t expected = child->getSize();
        const bool written = target.addEntryData(*source, *asEntry(child), nullptr);
        closeStream(source);
        if (!written || (decompressing && asEntry(child)->getSize() != expected))
            return false;
        if (progress)
            progress->advance(1);
    }
    return true;
}

bool FResourceArchive::rewrite(int32_t flags, FPath* target, FProgressHook* progress)
{
    FPath* archivePath = getArchivePath();
    if (!archivePath || !isOpen() || !getRoot())
        return false;
    if ((flags & kCompress) && !engine_ && !setCompressionEngine(nullptr))
        return false;
    if (target && !target->isTypeOf("FNPath", true))
        return false;

    // Without a target the new archive is written over the archive's own file: the native
    // file system keeps it in a temporary file beside it until it is complete.
    IPtr<FResourceArchive> out = IPtr<FResourceArchive>::adopt(new FResourceArchive(target ? target : archivePath));
    FUID engineId;
    if (engine_)
        engine_->getClassID(engineId);
    if (!out->createArchiveFile(engine_ ? kCompress : 0, engine_ ? &engineId : nullptr, nullptr))
        return false;
    // An engine that always compresses may have been tuned: the copy compresses the same way.
    if (engine_ && (engine_->getEngineKind() & 0x2) && out->getCompressionEngine()) {
        auto settings = IPtr<FAttributes>::adopt(new FAttributes);
        engine_->getSettings(*settings);
        out->getCompressionEngine()->setSettings(*settings);
    }

    bool cancelled = false;
    if (progress) {
        progress->setCancelFlag(&cancelled);
        progress->setText(u"");
        progress->setMin(0);
        progress->setMax(getRoot()->countFiles(false, true, nullptr));
        progress->setValue(0);
        progress->begin();
    }
    // The copy gives the entries their new offsets and sizes; the directory is written from them.
    // They are put back when the rewrite fails.
    std::vector<EntryState> before;
    collectEntryStates(getRoot(), before);
    out->setPathFilter(pathFilter_);
    bool ok = copyEntries(getRoot(), *out, progress, &cancelled) && out->writeDirectoryOf(getRoot());
    out->setPathFilter(nullptr);
    if (progress) {
        progress->end();
        progress->setCancelFlag(nullptr);
    }
    ok = out->finishArchiveFile(ok) && ok;
    out = nullptr;
    if (!ok) {
        // Nothing was put in place: the archive stays open with the tree it had, so that the
        // entries made, renamed and deleted since it was read are still there for another try.
        restoreEntryStates(before);
        return false;
    }
    // The changes are written whatever comes now: an archive file that cannot be read back
    // leaves the archive closed, and the rewrite still succeeded.
    close();
    open();
    return true;
}

} // namespace vorn
