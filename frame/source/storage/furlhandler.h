// FUrlHandler, the per-scheme opener of URL streams, FUrlFileHandler for "file" URLs, and the
// process-wide registry of UrlMetaHandler entries that maps a scheme to a handler.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <memory>

namespace vorn {

class FStream;
class FUrl;
class FUrlHandler;

// Makes a new handler (count 1, the caller's) for the URL, or null when it cannot serve it.
using UrlHandlerCreateFunction = FUrlHandler* (*)(FUrl& url);

// Turns one URL into a byte stream. The URL owns its handler; the handler does not retain the
// URL. Used by one thread at a time, like its URL.
class FUrlHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(FUrlHandler, CmObject)

    explicit FUrlHandler(FUrl* url) : url_(url) {}

    // True when a stream on the URL's resource is ready (getStream then answers it).
    virtual bool open() = 0;
    // True when the stream was closed and released.
    virtual bool close() = 0;
    // Stops a transfer that blocks in another thread; the base does nothing.
    virtual void abort() {}
    // The stream held (no reference added), or null.
    virtual FStream* getStream() const { return stream_.get(); }
    // The size of the resource in bytes, 0 when unknown.
    virtual int64_t getSize() const { return 0; }

    FUrl* getUrl() const { return url_; }

protected:
    ~FUrlHandler() override = default;

    FUrl* url_;
    IPtr<FStream> stream_;
};

// Opens the native file a "file" URL names, read-only with others allowed to read.
class FUrlFileHandler : public FUrlHandler
{
public:
    VORN_DECLARE_TYPE(FUrlFileHandler, FUrlHandler)

    // The create function of the "file" registry entry; never null.
    static FUrlHandler* create(FUrl& url);

    explicit FUrlFileHandler(FUrl* url) : FUrlHandler(url) {}

    // False when the decoded file part names no readable file (or holds a terminator).
    bool open() override;
    // The native file system closes the file when the last handler sharing it lets go; false
    // without a stream or when that close fails.
    bool close() override;
    int64_t getSize() const override { return size_; }
    // Shares the stream and the size.
    CmObject* clone() const override;

protected:
    // A stream still open is closed here.
    ~FUrlFileHandler() override;

private:
    // Hands the stream back to the native file system when the last sharer drops it.
    struct OpenFile;

    std::shared_ptr<OpenFile> file_;
    int64_t size_ = 0;
};

// One registry entry: a scheme, its default port and its create function.
class UrlMetaHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(UrlMetaHandler, CmObject)

    UrlMetaHandler(const ConstString& scheme, int32_t defaultPort, UrlHandlerCreateFunction create)
        : scheme_(scheme), defaultPort_(defaultPort), create_(create)
    {
    }

    CmObject* clone() const override { return new UrlMetaHandler(scheme_, defaultPort_, create_); }

    const FString& getScheme() const { return scheme_; }
    int32_t getDefaultPort() const { return defaultPort_; }
    UrlHandlerCreateFunction getCreateFunction() const { return create_; }

protected:
    ~UrlMetaHandler() override = default;

private:
    FString scheme_;
    int32_t defaultPort_;
    UrlHandlerCreateFunction create_;
};

// Appends an entry to the registry, which owns it; duplicates are kept and the earlier entry
// wins lookups. Call during start-up only (the registry takes no lock); always true.
bool registerUrlHandler(const ConstString& scheme, int32_t defaultPort, UrlHandlerCreateFunction create);

// The registry entry at index in registration order (not retained), or null past the end.
// Read-only after start-up; any thread.
UrlMetaHandler* urlHandlerEntryAt(int32_t index);

} // namespace vorn
