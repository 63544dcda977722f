// FFileStream, the stream over an open file that the native file system hands out.
#pragma once

#include "base/fstring.h"
#include "collect/fstream.h"
#include "storage/fpath.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vorn {

class FProgressHook;

// Made and opened by the native file system and closed by its closeStream (destroying it
// closes the file too). The first platform error (errno) after opening or clearing is kept;
// the stream goes on working. A stream made by createStream writes a temporary file beside
// its target, which replaces the target when the stream is closed without a recorded error and
// without discard (a temporary whose folder was removed meanwhile is written again beside the
// target first); otherwise the temporary file is removed and the target stays as it was.
// One thread at a time.
class FFileStream : public FStream
{
public:
    VORN_DECLARE_CMCLASS(FFileStream, FStream)

    // An unopened stream with the open mode (StreamMode bits).
    explicit FFileStream(int32_t mode = 0);
    FFileStream(const FFileStream&) = delete;

    // A second stream on the same file with its own position (it never replaces a target);
    // an unopened stream when the file cannot be opened again.
    CmObject* clone() const override;

    // Bytes moved, 0 after a failure (recorded); -1 when the hook reports cancellation, which
    // a write records as ECANCELED (a read records nothing).
    int64_t readRaw(void* buffer, int64_t size) override;
    int64_t writeRaw(const void* buffer, int64_t size) override;
    // The new position, or -1 (recorded).
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override;
    void rewind() override;
    // With write or share-write access, asks the system to write its buffers to the disk.
    void flush() override;
    // False when the file is not open or an error was recorded.
    bool isOk() const override { return isOpen() && !hasError(); }
    // The hook is not owned and must outlive its use; null removes it.
    void setProgress(FProgressHook* hook) { progress_ = hook; }

    // Called by the native file system while opening; the path gets one reference.
    void attach(int fileDescriptor, FPath* path, int32_t sectorSize);
    // Makes the open file a temporary one that replaces the target (a UTF-8 native path) on close.
    void setReplacement(const std::string& temporaryPath, const std::string& targetPath);
    // Drops what was written to the temporary file: closing leaves the target untouched.
    void discard() { discard_ = true; }
    // Closing puts the file in place only where no file is: an existing target is kept, and the
    // close fails.
    void keepExistingTarget() { keepExisting_ = true; }
    // Gives the temporary file the target's name at once as a second link, where no file stands
    // there, and drops the temporary's name, so that what is written is found at that name
    // should the writer never close (the program killed). Closing then keeps the file at the
    // name (or, where it lost the name, puts it in place as any temporary); a close that does
    // not keep it removes it. False, and nothing changed, where the name is taken (errno
    // EEXIST) or the file system has no links.
    bool publishAtTarget();
    // Claims the target's name with an empty placeholder file made exclusively, so that another
    // writer claiming it is refused, while what is written stays in the temporary: a writer
    // killed before its close leaves the placeholder empty, never a part of its file. Closing
    // renames the written file over the placeholder; a close that does not keep the file
    // removes the placeholder where it still stands. False, and nothing made, where an entry
    // stands at the name (errno EEXIST) or it cannot be made (errno), and for a stream that
    // replaces nothing.
    bool claimTarget();
    // Whether the temporary file of a replacing stream still stands at its name, so that closing
    // can put it in place: false once its folder was removed or the name taken by another file,
    // and for a stream that replaces nothing.
    bool isTemporaryInPlace() const;
    // Closes the file and, for a replacing stream, puts the file in place; false when the file
    // could not be written to the disk or put in place (the target then stays as it was), and
    // for a stream writing in place after a recorded error other than a cancel.
    bool close();

    FPath* getPath() const { return path_; }
    int getHandle() const { return fd_; }
    int32_t getMode() const { return mode_; }
    int32_t getSectorSize() const { return sectorSize_; }
    // Records the code only when none is recorded yet.
    void setError(int32_t code);
    void clearError() { lastError_ = 0; }
    bool hasError() const { return lastError_ != 0; }
    // raw: the platform code; else the framework's file error code.
    int32_t getError(bool raw) const;
    // Appends the message of the recorded error.
    void formatError(String& text) const;
    bool isOpen() const { return fd_ >= 0; }
    bool isAtEnd();
    // The size of the file, -1 when it cannot be read.
    int64_t getSize();
    // Sets the end of the file at size and keeps the position; false when the system refuses.
    bool truncate(int64_t size);

protected:
    ~FFileStream() override;

private:
    void recordErrno();
    // Removes the placeholder of claimTarget from the target's name where it still stands there.
    void removePlaceholder();
    // Moves what was written to a new temporary beside the target, its folders made again, for
    // a temporary that lost its place; false (errno set) when that cannot be done.
    bool moveToNewTemporary();
    // Whether the path names the open file (the temporary's, or the target's once published).
    bool namesOpenFile(const std::string& path) const;

    IPtr<FPath> path_;
    int32_t mode_ = 0;
    int32_t lastError_ = 0;
    int32_t sectorSize_ = 0;
    int fd_ = -1;
    FProgressHook* progress_ = nullptr;
    std::string temporaryPath_;
    std::string targetPath_;
    bool discard_ = false;
    bool keepExisting_ = false;
    bool published_ = false;
    bool claimed_ = false;
    // The placeholder's file, so that only that file is removed from the name.
    dev_t claimedDevice_ = 0;
    ino_t claimedInode_ = 0;
};

} // namespace vorn
