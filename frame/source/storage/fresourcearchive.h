// FResourceArchive, the archive file "Tarvolund Resource File" (".trf"): file contents, each
// optionally compressed, then a directory of entry records and a fixed-size trailer.
#pragma once

#include "base/fuid.h"
#include "storage/ffilearchive.h"
#include "storage/fresourceentry.h"

#include <cstdint>

namespace vorn {

class FCompressionEngine;
class FResourceArchive;

namespace QvMedia {

// What a content pack decides about the files of its resource archive. Not owned by the
// archive; called on the thread that builds or rewrites it.
class ArchiveXMLPathFilter
{
public:
    virtual ~ArchiveXMLPathFilter() = default;
    // True when the native file or folder goes into the archive.
    virtual bool accepts(FPath* path) = 0;
    // Told about every entry before its content is written into the archive.
    virtual void entryWritten(FResourceArchive* archive, FResourceEntry* entry) = 0;
    // Asked when a rewrite cannot read an entry; stop arrives true, and a filter that lets the
    // rewrite go on without the entry clears it.
    virtual void missingFile(FResourceArchive* archive, FResourceEntry* entry, bool& stop) = 0;
};

} // namespace QvMedia

// Reads the directory of an archive file into the entry tree, opens compressed entries
// decompressed, builds archives from native folders and rewrites an archive with its changes.
// Written archives replace their file only when complete (a temporary file beside it is renamed
// over it). One thread at a time; the compression level is process-wide.
class FResourceArchive : public FFileArchive
{
public:
    VORN_DECLARE_CMCLASS(FResourceArchive, FFileArchive)

    // Flags of createFromFolder, createArchiveFile and rewrite.
    static constexpr int32_t kRecursive = 0x1;
    static constexpr int32_t kCompress = 0x2;
    static constexpr int32_t kSkipEmptyFolders = 0x4;

    // The first 25 bytes of every archive file.
    static constexpr char kHeader[] = "Tarvolund Resource File\r\n";
    static constexpr int32_t kHeaderSize = 25;

    // Over an archive file (copied); null for an archive without a file.
    explicit FResourceArchive(FPath* archivePath = nullptr);
    // Over an open stream (one reference taken); such an archive can be read, not written.
    explicit FResourceArchive(FStream* stream);

    // A compressed entry not in the cache comes as an FCompressionStream over its window (count
    // 1, closed by closeStream), whatever the mode: it takes no writes; damaged data reads short
    // and leaves the stream failed. Null when the decompressor cannot start. Else as FFileArchive.
    FStream* openEntry(FFileArchiveNode* node, int32_t mode, int32_t* error) override;
    // For a compression stream the entry's size as the directory gives it; else as FFileArchive.
    int64_t getStreamSize(FStream* stream) override;
    // Builds the archive file from the native folder; false when any file could not be stored
    // (the rest is stored), when cancelled, or when the archive file could not be written (the
    // previous file then stays as it was). Not stored: linked folders and folders nested deeper
    // than kMaxFolderDepth (with kSkipEmptyFolders such a folder fails the build only when it
    // holds a file). Afterwards the archive is open on the new file.
    bool createFromFolder(FPath* folder, int32_t flags, FProgressHook* progress, const FUID* engineId) override;
    // Reads header, trailer and directory; false (closed) for a file that is not a well-formed
    // resource archive or names a compression engine that is not available.
    bool open() override;
    // Writes the live entries (with the changes of the cache) into a new archive: the target,
    // or without one the archive's own file, replaced only when the new one is complete. After
    // success the archive is read again from its file (when that read fails, the answer is still
    // true, the changes being written, and the archive is left closed: isOpen answers false);
    // after a failure it stays as it was, its entries made, renamed and deleted still waiting to
    // be written.
    bool rewrite(int32_t flags, FPath* target, FProgressHook* progress) override;
    bool close() override;
    FFileArchiveNode* createNode(bool folder) override;

    // Closes, then starts a new archive file (kept temporary until finishArchiveFile): header
    // and an empty root. With kCompress the engine of the id (or the default one) is set.
    virtual bool createArchiveFile(int32_t flags, const FUID* engineId, FProgressHook* progress);
    // Replaces the engine by the component of the id, or without an id the first of the category
    // "Compression Engine"; true when an engine is set.
    virtual bool setCompressionEngine(const FUID* engineId);
    // Writes directory and trailer of the own entry tree at the write position.
    virtual bool writeDirectory();

    // Writes the source's bytes as the entry's content at the write position, compressed when
    // an engine is set and it pays; the entry gets offset, sizes and record flags. False when a
    // write falls short, the hook cancels or the source reports a failure (isOk) at the end.
    bool addEntryData(FStream& source, FResourceEntry& entry, FProgressHook* progress);
    // The filter stays the caller's; null removes it.
    void setPathFilter(QvMedia::ArchiveXMLPathFilter* filter) { pathFilter_ = filter; }
    // Ends writing: with commit the new file replaces the archive file, else it is dropped.
    bool finishArchiveFile(bool commit);

    FCompressionEngine* getCompressionEngine() const { return engine_; }
    // The format version read by open (1 to 3), 0 before.
    int32_t getVersion() const { return version_; }

    // The level new entries are compressed with (0 to 1, initially 0.5). Any thread before
    // writing starts.
    static void setCompressionLevel(float level);
    static float getCompressionLevel();
    // Off until set: on, an archive that names a compression engine that is not available shows
    // an alert when it fails to open (so open must then run on the GUI thread).
    static void setShowErrors(bool show);
    static bool getShowErrors();
    // Shows an error to the user as a warning; the application shell installs it from a static
    // initialiser. Without one no error is shown. Answers the alert installed before.
    using Alert = void (*)(const char16_t* message);
    static Alert setAlert(Alert alert);

    // The file type "Tarvolund Resource File" (".trf"), alive until exit.
    static const FFileType& fileType();
    // Adds the file type and a detector of the header line to the known file types, and a
    // handler that opens archive files to the virtual file system, once however often it is
    // called (also by the start-up procedure "FResourceArchive"). True.
    static bool registerFileType();

protected:
    ~FResourceArchive() override;

private:
    // unknownEngine: set when the trailer names a compression engine that is not available.
    bool readDirectory(FStream& stream, bool& unknownEngine);
    bool writeDirectoryOf(FFileArchiveNode* root);
    // depth: how many folders the entry lies below the root.
    bool addFolder(FNPath* folder, FResourceEntry* entry, int32_t depth, int32_t flags, FProgressHook* progress,
                   bool* cancelled);
    bool copyEntries(FFileArchiveNode* folder, FResourceArchive& target, FProgressHook* progress, bool* cancelled);
    bool shouldCompress(FStream& source, FResourceEntry& entry);
    // Whether the path names the file being written or the archive file it is to replace.
    bool isArchiveFile(FNPath* path) const;

    IPtr<FCompressionEngine> engine_;
    FStream* writeStream_ = nullptr; // the native stream of an archive file being written
    int32_t version_ = 0;
    QvMedia::ArchiveXMLPathFilter* pathFilter_ = nullptr;
};

} // namespace vorn
