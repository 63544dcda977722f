// The URL handler registry, the handler base and the "file" handler over the native file system.
#include "storage/furlhandler.h"

#include "base/onetimeprocedure.h"
#include "collect/cmlinkedlist.h"
#include "collect/fstream.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/furl.h"

#include <new>

namespace vorn {

namespace {

// Keeps the process-wide list of URL schemes and serves "file" URLs from the native file system.
// The list lives in a function-local static, so it exists from its first use, even when that use
// comes from another static initialiser. An opened file is held twice, by stream_ and by the
// OpenFile that cloned handlers share, and the last sharer to let go closes it. Each place that
// gives up a file drops stream_ before file_.
CmLinkedList& registry()
{
    struct Registry
    {
        Registry() { list.setOwnership(CmContainer::kTakesOver); }
        CmLinkedList list;
    };
    static Registry registry;
    return registry.list;
}

bool registerFileHandler() { return registerUrlHandler(FString(u"file"), 0, &FUrlFileHandler::create); }

OneTimeProcedure fileHandlerProcedure(true, &registerFileHandler, "FUrlFileHandler", 50);

} // namespace

bool registerUrlHandler(const ConstString& scheme, int32_t defaultPort, UrlHandlerCreateFunction create)
{
    UrlMetaHandler* entry = new (std::nothrow) UrlMetaHandler(scheme, defaultPort, create);
    // An entry that the list did not take still belongs to this function.
    if (entry && !registry().add(entry))
        entry->release();
    return true;
}

UrlMetaHandler* urlHandlerEntryAt(int32_t index)
{
    return static_cast<UrlMetaHandler*>(registry().at(index));
}

struct FUrlFileHandler::OpenFile
{
    explicit OpenFile(FStream* opened) : stream(opened) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (stream)
            FNFileSystem::instance().closeStream(stream);
    }

    // Closes now; false when the native file system reports a failed close.
    bool closeNow()
    {
        FStream* held = stream;
        // Cleared first, so that the destructor does not close the same stream again.
        stream = nullptr;
        return held && FNFileSystem::instance().closeStream(held);
    }

    FStream* stream; // the reference the native file system takes back on close
};

FUrlHandler* FUrlFileHandler::create(FUrl& url) { return new (std::nothrow) FUrlFileHandler(&url); }

FUrlFileHandler::~FUrlFileHandler()
{
    stream_.reset();
    file_.reset();
}

bool FUrlFileHandler::open()
{
    if (!url_)
        return false;
    String text(url_->getFile());
    FUrl::decodeText(text);
    text.toWideString();
    text.replaceChars16(u"/", kPathSeparator);
    if (text.isEmpty())
        return false;
    IPtr<FNPath> path = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(text, kFile));
    if (!path)
        return false;
    int32_t error = 0;
    FNFileSystem& fileSystem = FNFileSystem::instance();
    FStream* opened = fileSystem.openStream(path, kStreamRead | kStreamShareRead, &error);
    if (!opened)
        return false;
    std::shared_ptr<OpenFile> file;
    // make_shared can throw, and nothing owns the opened stream yet, so it is closed by hand.
    try {
        file = std::make_shared<OpenFile>(opened);
    } catch (...) {
        fileSystem.closeStream(opened);
        return false;
    }
    // A file opened earlier is let go only here, after the new one has succeeded; a failed open
    // leaves it in place.
    stream_.reset();
    file_ = std::move(file);
    stream_ = opened;
    size_ = fileSystem.getStreamSize(opened);
    return true;
}

bool FUrlFileHandler::close()
{
    if (!stream_ || !file_)
        return false;
    stream_.reset();
    std::shared_ptr<OpenFile> file = std::move(file_);
    // With another sharer left the file stays open and this counts as success; the last one closes
    // it and passes on the result.
    return file.use_count() > 1 || file->closeNow();
}

CmObject* FUrlFileHandler::clone() const
{
    FUrlFileHandler* copy = new (std::nothrow) FUrlFileHandler(url_);
    if (copy) {
        copy->stream_ = stream_;
        copy->file_ = file_;
        copy->size_ = size_;
    }
    return copy;
}

} // namespace vorn
