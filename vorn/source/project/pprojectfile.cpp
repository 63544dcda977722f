// PProjectFile: writing and reading the named parts of the binary project file.
#include "project/pprojectfile.h"

#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fstream.h"
#include "collect/utranslator.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "gui/workspace/uwindowlayout.h"
#include "gui/workspace/uwindowmanager.h"
#include "project/pappversion.h"
#include "project/parrange.h"
#include "storage/fbufferedstream.h"
#include "storage/friffarchive.h"

#include <new>

namespace vorn {

namespace {
// The writer assumed for a file without version record.
constexpr const char* kOldVersion = "1.x";
constexpr int32_t kOldInternalNumber = 150;
// The file's chunk identifiers read as their letters ("RIFF", "PRVK") in this order.
constexpr auto kFileByteOrder = FStreamer::kBigEndian;
// Where a document of an older file without window layouts put the layout it kept.
constexpr uint32_t kOlderLayoutAttribute = eventAttributeId("WLay");

void setReason(String& error, const char16_t* key) { error = UTranslator::translateText(key); }

// Appends the translated line to the notice, on a line of its own.
void addNotice(String& notice, const char16_t* key)
{
    if (!notice.isEmpty())
        notice.appendChar16(u'\n');
    notice.append(UTranslator::translateText(key));
}

// A block buffer over the stream, null without memory for one. The archives read and write
// their records a few bytes at a time, to a file stream each a system call.
IPtr<FBufferedStream> blockBufferOver(FStream& stream, bool writable)
{
    constexpr int32_t kBlockBytes = 64 * 1024;
    auto buffered = IPtr<FBufferedStream>::adopt(new (std::nothrow) FBufferedStream(&stream, kBlockBytes, writable));
    return buffered && buffered->isOk() ? buffered : IPtr<FBufferedStream>();
}

// Projects keep their workspaces only in a program that switched the workspace functions on (the
// document collects them under the same condition).
bool keepsWorkspaces()
{
    const UWindowManager* manager = UWindowManager::peek();
    return manager && manager->isInitialized();
}

// Counts the errors met while a part is read: the archive skips an object it cannot read and
// goes on, which would leave a project without what the damaged records held. Failures are the
// errors of the part's own structure (a short read, a record that failed to read itself), not
// of a value or an object this build does not know.
class ErrorCount : public IStreamErrorListener
{
public:
    void onStreamError(int32_t code, const char*) override
    {
        ++count;
        if (code == CmStreamContext::kStreamFailed)
            ++failures;
    }
    int32_t count = 0;
    int32_t failures = 0;
};

// The part's object when it is of the class, with a reference for the caller; else null.
template <class T>
IPtr<T> partOf(FRiffArchive& archive, const char* name, const char* className, IStreamErrorListener* errors = nullptr)
{
    IPtr<CmObject> object = IPtr<CmObject>::adopt(archive.getObject(ConstString(name), errors));
    if (!object || !object->isTypeOf(className))
        return {};
    return IPtr<T>(static_cast<T*>(object.get()));
}

// Whether the archive read from the stream holds a project.
bool readProjectIndex(FRiffArchive& archive)
{
    return archive.readIndex(FRiffArchive::kProjectForm)
           && archive.findEntry(ConstString(PProjectFile::kDocumentPart)) >= 0;
}

// The archive's version record; for a file without one, the record of the application's older
// version that wrote no record.
IPtr<PAppVersion> writerOf(FRiffArchive& archive, const ConstString& applicationName)
{
    IPtr<PAppVersion> version = partOf<PAppVersion>(archive, PProjectFile::kVersionPart, "PAppVersion");
    if (!version)
        version = IPtr<PAppVersion>::adopt(
            new PAppVersion(applicationName, ConstString(kOldVersion), kOldInternalNumber));
    return version;
}

// The parts of the project in the stream, read as PProjectFile::read answers them.
bool readParts(FStream& stream, const ConstString& applicationName, PProjectFileContents& contents, String& error)
{
    FRiffArchive archive(stream);
    if (!readProjectIndex(archive)) {
        setReason(error, u"The file is not a project file or it is damaged.");
        return false;
    }
    IPtr<PAppVersion> version = writerOf(archive, applicationName);
    ErrorCount errors;
    IPtr<PArrangement> document = partOf<PArrangement>(archive, PProjectFile::kDocumentPart, "PArrangement", &errors);
    // Newer files hold the device set-up as attributes, older ones in binary form.
    IPtr<FAttributes> devices;
    IPtr<FMemoryStream> deviceArchive;
    if (archive.findEntry(ConstString(PProjectFile::kDevicesPart)) >= 0) {
        IPtr<CmObject> part = partOf<CmObject>(archive, PProjectFile::kDevicesPart, "CmObject", &errors);
        if (part && part->isTypeOf("FAttributes"))
            devices = IPtr<FAttributes>(static_cast<FAttributes*>(part.get()));
        else if (part && part->isTypeOf("FMemoryStream"))
            deviceArchive = IPtr<FMemoryStream>(static_cast<FMemoryStream*>(part.get()));
        else
            ++errors.count;
    }
    IPtr<QvMedia::PAttributes> metadata;
    if (archive.findEntry(ConstString(PProjectFile::kMetadataPart)) >= 0) {
        metadata = partOf<QvMedia::PAttributes>(archive, PProjectFile::kMetadataPart, "QvMedia::PAttributes", &errors);
        if (!metadata)
            ++errors.count;
    }
    if (!document || !document->hasContent() || errors.count > 0) {
        setReason(error, u"The project in the file is damaged and could not be read.");
        return false;
    }
    if (MRoot* root = document->getRoot()) {
        if (devices)
            root->setDeviceSetup(devices.detach());
        if (deviceArchive)
            root->setDeviceArchive(deviceArchive.detach());
    }
    document->setMetadata(metadata.get());
    // The windows and workspaces are the project's look, not its content: a part of them that
    // cannot be read is left out, the project opens with the default layout, and the user is
    // told. A value or an object of them this build does not know is skipped; the rest applies.
    if (keepsWorkspaces()) {
        ErrorCount workspaceErrors;
        IPtr<FAttributes> workspaces =
            partOf<FAttributes>(archive, PProjectFile::kWorkspacesPart, "FAttributes", &workspaceErrors);
        if (archive.findEntry(ConstString(PProjectFile::kWorkspacesPart)) >= 0
            && (!workspaces || workspaceErrors.failures > 0)) {
            workspaces = {};
            addNotice(contents.notice, u"The workspaces stored in the project are damaged and were left out.");
        }
        document->setProjectLayouts(workspaces.detach());
    }
    ErrorCount layoutErrors;
    contents.layout = partOf<UWindowLayout>(archive, PProjectFile::kLayoutPart, "UWindowLayout", &layoutErrors);
    if (archive.findEntry(ConstString(PProjectFile::kLayoutPart)) >= 0
        && (!contents.layout || layoutErrors.failures > 0)) {
        contents.layout = {};
        addNotice(contents.notice, u"The window layout stored in the project is damaged and was left out.");
    }
    // An older file keeps its windows in its document, which left them on the root.
    if (archive.findEntry(ConstString(PProjectFile::kLayoutPart)) < 0)
        if (CmObject* kept = document->getRoot()->getObjectAttribute(kOlderLayoutAttribute);
            kept && kept->isTypeOf("UWindowLayout"))
            contents.layout = IPtr<UWindowLayout>(static_cast<UWindowLayout*>(kept));
    if (!contents.notice.isEmpty())
        addNotice(contents.notice, u"The project opens with the default layout.");
    contents.version = version;
    contents.document = document;
    return true;
}
} // namespace

bool PProjectFile::write(FStream& stream, const PAppVersion& writer, PArrangement& document, String& error)
{
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(UWindowManager::instance().captureLayout(document.getRoot()));
    // The media attributes are refreshed before the document writes itself: they describe the
    // setup it is written with, which takes the transport's and the device's state first.
    document.captureTransportState();
    stream.setByteOrder(kFileByteOrder);
    IPtr<FBufferedStream> buffered = blockBufferOver(stream, true);
    FRiffArchive archive(buffered ? *buffered : stream);
    archive.addObject(ConstString(kVersionPart), const_cast<PAppVersion*>(&writer));
    archive.addObject(ConstString(kDocumentPart), &document);
    // A project whose devices give no set-up is saved without one.
    MRoot* root = document.getRoot();
    IPtr<FAttributes> devices = IPtr<FAttributes>::adopt(root ? root->getDeviceSetup() : nullptr);
    if (devices)
        archive.addObject(ConstString(kDevicesPart), devices.get());
    archive.addObject(ConstString(kLayoutPart), layout.get());
    if (FAttributes* workspaces = document.getProjectLayouts())
        archive.addObject(ConstString(kWorkspacesPart), workspaces);
    // A template keeps the attributes its source project had.
    archive.addObject(ConstString(kMetadataPart), document.getMetadata(!PArrangement::isTemplateSaveInProgress()));
    bool written = archive.writeArchive(FRiffArchive::kProjectForm);
    if (buffered) {
        // A block that could not be written fails the stream for good.
        buffered->flush();
        written = written && buffered->isOk();
        // The blocks moved the stream; a caller writing on expects it at the archive's end.
        stream.seek(buffered->tell(), FStreamer::kSeekSet);
    }
    if (written)
        return true;
    setReason(error, u"The project could not be written.");
    return false;
}

bool PProjectFile::read(FStream& stream, const ConstString& applicationName, PProjectFileContents& contents,
                        String& error)
{
    contents = {};
    stream.setByteOrder(kFileByteOrder);
    IPtr<FBufferedStream> buffered = blockBufferOver(stream, false);
    const bool read = readParts(buffered ? *buffered : stream, applicationName, contents, error);
    // The blocks read ahead of the archive; a caller reading on expects the bytes after it.
    if (buffered)
        stream.seek(buffered->tell(), FStreamer::kSeekSet);
    return read;
}

IPtr<PAppVersion> PProjectFile::readWriter(FStream& stream, const ConstString& applicationName)
{
    stream.setByteOrder(kFileByteOrder);
    FRiffArchive archive(stream);
    return readProjectIndex(archive) ? writerOf(archive, applicationName) : IPtr<PAppVersion>();
}

bool PProjectFile::open(PProjectFileContents& contents)
{
    PArrangement* document = contents.document.get();
    if (!document)
        return false;
    document->setSavedByVersion(contents.version.get());
    MProject* projects = MProject::getInstance();
    if (!projects || !projects->setActiveRoot(document->getRoot()))
        return false;
    if (contents.layout) {
        UWindowManager& manager = UWindowManager::instance();
        manager.setApplyingLayout(true);
        contents.layout->apply(document->getRoot());
        manager.setApplyingLayout(false);
    }
    return true;
}

} // namespace vorn
