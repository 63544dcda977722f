// The native file system's module interface: stream, entry and folder operations on IPath faces,
// and the file and folder selection of modules.
#include "storage/fnfilesystemmodule.h"

#include "base/ibstream.h"
#include "collect/cmarray.h"
#include "collect/cmtime.h"
#include "collect/fstream.h"
#include "collect/uhostlist.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/furl.h"
#include "storage/standardfolders.h"

#include <new>

namespace vorn {

namespace {

// The FNPath behind a path face, or null.
FNPath* nativePathOf(IPath* path)
{
    // The type test comes before the cast because any object may implement IPath. A face whose
    // object is not an FNPath gives null, which most methods answer with kInvalidArgument.
    // selectFolder instead passes the null on as its start.
    CmObject* object = toCmObject(path);
    return object && object->isTypeOf("FNPath", true) ? static_cast<FNPath*>(object) : nullptr;
}

// False becomes kResultFalse, the code for an operation that ran and failed. Wrong arguments are
// answered with kInvalidArgument before an operation starts, so a caller can tell the two apart.
tresult answer(bool ok) { return ok ? kResultOk : kResultFalse; }

// Hands the path (one reference) to the caller as its face.
tresult givePath(FNPath* path, IPath** out)
{
    // With no path the caller's pointer is left as it was, unlike giveStream, which writes null.
    // Callers must go by the result, not by the pointer.
    if (!path)
        return kResultFalse;
    *out = path->getIPath();
    return kResultOk;
}

tresult giveStream(FStream* stream, IBStream** out)
{
    *out = stream ? stream->getIBStream() : nullptr;
    return answer(stream != nullptr);
}

} // namespace

// Both catalogue entries share one factory and differ only in the id, so creating by either id
// gives the same object.
MetaClass NativeFileSystemInterface::identityClass(nullptr, &NativeFileSystemInterface::createIdentity,
                                                   INativeFileSystem::iid().data(), nullptr);
MetaClass NativeFileSystemInterface::secondIdentityClass(nullptr, &NativeFileSystemInterface::createIdentity,
                                                         INativeFileSystem::secondIid().data(), nullptr);

const FUID& INativeFileSystem::iid()
{
    // A local static is built on first use. The MetaClass statics above call this while they are
    // being initialized, so a namespace-scope id could still be unbuilt then. It also keeps the
    // data() pointer they receive valid.
    static const FUID id = FUID::fromInts(0xD42DB561, 0xB599449C, 0xB01C8D1C, 0x0BD679D8);
    return id;
}

const FUID& INativeFileSystem::secondIid()
{
    static const FUID id = FUID::fromInts(0x3A494FD7, 0x9DF24690, 0xBC74E831, 0x275E357D);
    return id;
}

tresult FNFileSystem::queryInterface(const uint8_t* iid, void** obj)
{
    // Neither id is known to the base class, so both are answered here with the separate face
    // object. No reference is added, since the face's count is fixed at 1. A null obj falls
    // through to the base class.
    if (obj && (INativeFileSystem::iid().equals(iid) || INativeFileSystem::secondIid().equals(iid))) {
        *obj = static_cast<INativeFileSystem*>(&NativeFileSystemInterface::instance());
        return kResultOk;
    }
    return FFileSystem::queryInterface(iid, obj);
}

NativeFileSystemInterface& NativeFileSystemInterface::instance()
{
    // Built once, on the first call, even when several threads arrive together.
    static NativeFileSystemInterface face;
    return face;
}

// The catalogue's "creation" makes nothing new: it hands out the one face, whose release() frees
// nothing.
FUnknown* NativeFileSystemInterface::createIdentity() { return &instance(); }

tresult NativeFileSystemInterface::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknown::iid().equals(iid) || INativeFileSystem::iid().equals(iid) || INativeFileSystem::secondIid().equals(iid)) {
        *obj = static_cast<INativeFileSystem*>(this);
        return kResultOk;
    }
    // Any other id is left to the file system. This cannot loop: FNFileSystem sends back only the
    // two ids already answered above and passes the rest to FFileSystem.
    return FNFileSystem::instance().queryInterface(iid, obj);
}

tresult NativeFileSystemInterface::createStream(IPath* path, int32_t mode, IBStream** stream)
{
    FNPath* native = nativePathOf(path);
    if (!native || !stream)
        return kInvalidArgument;
    // Only the low four bits reach the file system: a mode of 0x13 is passed as 0x3.
    return giveStream(FNFileSystem::instance().createStream(native, mode & 0xF, nullptr), stream);
}

tresult NativeFileSystemInterface::openStream(IPath* path, int32_t mode, IBStream** stream)
{
    FNPath* native = nativePathOf(path);
    if (!native || !stream)
        return kInvalidArgument;
    return giveStream(FNFileSystem::instance().openStream(native, mode & 0xF, nullptr), stream);
}

tresult NativeFileSystemInterface::closeStream(IBStream* stream)
{
    // The stream must be an FStream object behind its face, since the cast below relies on it.
    CmObject* object = toCmObject(stream);
    if (!object || !object->isTypeOf("FStream", true))
        return kInvalidArgument;
    // A written file that could not be put in place is a failure, not a closed stream.
    return answer(FNFileSystem::instance().closeStream(static_cast<FStream*>(object)));
}

tresult NativeFileSystemInterface::remove(IPath* path)
{
    FNPath* native = nativePathOf(path);
    if (!native)
        return kInvalidArgument;
    FNFileSystem& files = FNFileSystem::instance();
    // The path's own isFolder() picks the call, and the true asks for the folder's contents to go
    // with it.
    return answer(native->isFolder() ? files.removeFolder(native, true) : files.deleteFile(native));
}

tresult NativeFileSystemInterface::exists(IPath* path, bool* exists)
{
    FNPath* native = nativePathOf(path);
    if (!native)
        return kInvalidArgument;
    // The result and the flag carry the same answer, so the flag may be null. With a path that is
    // not native the flag is not written.
    const bool found = FNFileSystem::instance().exists(native);
    if (exists)
        *exists = found;
    return answer(found);
}

tresult NativeFileSystemInterface::rename(IPath* path, const char16_t* newName)
{
    FNPath* native = nativePathOf(path);
    if (!native || !newName)
        return kInvalidArgument;
    return answer(FNFileSystem::instance().rename(native, ConstString(newName)));
}

tresult NativeFileSystemInterface::move(IPath* source, IPath* destination, bool updateSource)
{
    FNPath* from = nativePathOf(source);
    FNPath* to = nativePathOf(destination);
    if (!from || !to)
        return kInvalidArgument;
    return answer(FNFileSystem::instance().move(from, to, updateSource));
}

tresult NativeFileSystemInterface::makeValidName(char16_t* name)
{
    if (!name)
        return kInvalidArgument;
    String text(name);
    // The caller passes no buffer size, so the length of the incoming name is the only room known
    // to exist. For a name of 8 characters at most 8 are copied back, even if the repaired text
    // were longer.
    const int32_t capacity = text.length();
    FNFileSystem::instance().makeValidName(text, u'_', true);
    text.copyTo16(name, 0, std::min(text.length(), capacity));
    return kResultOk;
}

tresult NativeFileSystemInterface::createPath(const char16_t* text, IPath** path)
{
    if (!text || !path)
        return kInvalidArgument;
    String source(text);
    const FUrl url(source);
    // Both parts must be present for the text to count as a URL. Otherwise it is used exactly as
    // given, its slashes included.
    if (!url.getProtocol().isEmpty() && !url.getFile().isEmpty()) {
        source.assign(url.getFile());
        // Decoding comes before the slash loop, so a slash that only appears through decoding is
        // turned into a backslash too.
        FUrl::decodeText(source);
        source.toWideString();
        for (int32_t i = 0; i < source.length(); ++i)
            if (source.getChar16(i) == u'/')
                source.setChar16(i, u'\\');
    }
    // The kind is kFile whatever the text names. If the allocation fails, givePath answers
    // kResultFalse.
    auto* made = new (std::nothrow) FNPath(source, kFile);
    return givePath(made, path);
}

tresult NativeFileSystemInterface::selectFile(int32_t save, const char16_t* title, const FileTypeRecord* type,
                                              IPath** path)
{
    if (!type || !path)
        return kInvalidArgument;
    FFileType fileType;
    fileType.fromRecord(*type);
    const ConstString caption(title ? title : u"");
    IFileSelection* selection = IFileSelection::installed();
    // Without an installed selector the answer is kResultFalse, the same as when the selector
    // returns no path.
    if (!selection)
        return givePath(nullptr, path);
    FNPath* chosen = save ? selection->selectFileOfType(caption, fileType, nullptr)
                          : selection->selectExistingFileOfType(caption, fileType, nullptr);
    return givePath(chosen, path);
}

tresult NativeFileSystemInterface::folderExists(IPath* path)
{
    FNPath* native = nativePathOf(path);
    if (!native)
        return kInvalidArgument;
    return answer(FNFileSystem::instance().folderExists(native));
}

tresult NativeFileSystemInterface::createFolder(IPath* path)
{
    FNPath* native = nativePathOf(path);
    if (!native)
        return kInvalidArgument;
    return answer(FNFileSystem::instance().createFolder(native));
}

tresult NativeFileSystemInterface::getVolumeSerial(IPath* path, int32_t* serial)
{
    FNPath* native = nativePathOf(path);
    if (!native || !serial)
        return kInvalidArgument;
    *serial = int32_t(FNFileSystem::instance().getVolumeSerial(native));
    return kResultOk;
}

tresult NativeFileSystemInterface::selectFolder(const char16_t* title, IPath* start, IPath** path)
{
    if (!path)
        return kInvalidArgument;
    IFileSelection* selection = IFileSelection::installed();
    // The start is only a hint: when it is not a native path, null is passed and the call still
    // goes ahead.
    return givePath(selection ? selection->selectFolder(ConstString(title ? title : u""), nativePathOf(start)) : nullptr, path);
}

tresult NativeFileSystemInterface::getFileTime(IPath* path, int32_t which, FUnknown* time)
{
    FNPath* native = nativePathOf(path);
    CmObject* target = toCmObject(time);
    // Everything is checked before the file system is asked. The CmTime test guards the cast in
    // the assignment below.
    if (!native || (which != 0 && which != 1) || !target || !target->isTypeOf("CmTime", true))
        return kInvalidArgument;
    // One call reads both times and which picks the one to keep. On failure the caller's object
    // stays unchanged.
    CmTime modified;
    CmTime created;
    if (!FNFileSystem::instance().getFileTimes(native, modified, created))
        return kResultFalse;
    *static_cast<CmTime*>(target) = which == 0 ? modified : created;
    return kResultOk;
}

tresult NativeFileSystemInterface::selectFiles(const char16_t* title, const FileTypeRecord* types, int32_t count,
                                               int32_t typeIndex, FUnknown* startHolder, int32_t flags,
                                               FUnknown** out)
{
    // A count of 0 is accepted and gives the selector an empty type list, but types must still not
    // be null.
    if (!out || !types || count < 0)
        return kInvalidArgument;
    CmArray list;
    // The list takes over the FFileType objects added below, so they need no release on any of the
    // return paths.
    list.setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < count; ++i) {
        auto* type = new FFileType;
        type->fromRecord(types[i]);
        list.add(type);
    }
    CmObject* holder = toCmObject(startHolder);
    // The start arrives as a plain FUnknown, not an IPath, so nativePathOf does not fit and its
    // test is repeated here. Anything else becomes a null start.
    FNPath* start = holder && holder->isTypeOf("FNPath", true) ? static_cast<FNPath*>(holder) : nullptr;
    const ConstString caption(title ? title : u"");
    IFileSelection* selection = IFileSelection::installed();
    // 0x6 covers the two single-file flags, 0x4 and 0x2. Flags of 0x1 give 0x1 & 0x6 = 0 and so
    // select several files.
    if ((flags & 0x6) == 0) {
        CmArray results;
        if (!selection || selection->selectOpenFiles(caption, results, &list, typeIndex, start) == 0)
            return kResultFalse;
        // The chosen paths go into the list as their IPath faces, in the selector's order, and the
        // caller receives the list's own face.
        auto* chosenList = new UHostList;
        for (int32_t i = 0; i < results.count(); ++i)
            chosenList->add(static_cast<FNPath*>(results.at(i))->getIPath());
        *out = chosenList->getIHostList();
        return kResultOk;
    }
    // 0x4 is tested first, so flags of 0x6 run the save selector.
    FNPath* chosen = !selection             ? nullptr
                      : (flags & 0x4) ? selection->selectSaveFile(caption, &list, typeIndex, start)
                                      : selection->selectOpenFile(caption, &list, typeIndex, start);
    // No selector and no choice end alike, with out left unwritten.
    if (!chosen)
        return kResultFalse;
    *out = chosen->getIPath();
    return kResultOk;
}

} // namespace vorn
