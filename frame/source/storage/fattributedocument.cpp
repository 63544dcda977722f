// Attribute document files saved safely in the user settings folder and read back.
#include "storage/fattributedocument.h"

#include "collect/fattributes.h"
#include "collect/ffiletype.h"
#include "collect/fxmlattributearchive.h"
#include "collect/utranslatedstring.h"
#include "storage/ffilestream.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace vorn {

namespace {

ReplaceQuestion gReplaceQuestion = nullptr;
SetAsideNotice gSetAsideNotice = nullptr;

const UTranslatedString kReplaceText("Do you want to replace ");
const UTranslatedString kReplaceButton("Replace");
const UTranslatedString kCancelButton("Cancel");

// The copy's path: the document's base name followed by "_old", same folder and type.
FNPath* newCopyPath(const FNPath& path)
{
    String base;
    path.getBaseName(base, true);
    base.append8("_old");
    auto* copy = new FNPath(path);
    copy->setName(base);
    copy->applyTypeExtension(false);
    return copy;
}

// Keeps the existing file's content under the copy's name: a second link to it, else a copy of
// its bytes. False when neither could be made.
bool keepCopy(FNPath& path, FNPath& copy)
{
    FNFileSystem& files = FNFileSystem::instance();
    char from[FNFileSystem::kNativeTextSize];
    char to[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(path, from) || !FNFileSystem::getNativeText(copy, to))
        return false;
    if (::link(from, to) == 0)
        return true;
    FStream* source = files.openStream(&path, kStreamRead, nullptr);
    if (!source)
        return false;
    FStream* target = files.createStream(&copy, kStreamWrite, nullptr);
    bool ok = target != nullptr;
    if (ok) {
        ok = source->copyTo(*target, files.getStreamSize(source)) && target->isOk();
        if (!ok && target->isTypeOf("FFileStream", true))
            static_cast<FFileStream*>(target)->discard();
        ok = files.closeStream(target) && ok;
    }
    files.closeStream(source);
    return ok;
}

// Opens the document of the folder (or its copy) for reading. found tells whether it is there,
// opened or not.
FStream* openExisting(const ConstString& fileName, int32_t folder, bool oldCopy, bool& found)
{
    found = false;
    auto path = IPtr<FNPath>::adopt(newAttributeDocumentPath(fileName, folder));
    if (!path)
        return nullptr;
    if (oldCopy)
        path = IPtr<FNPath>::adopt(newCopyPath(*path));
    FNFileSystem& files = FNFileSystem::instance();
    found = files.exists(path);
    return found ? files.openStream(path, kStreamRead, nullptr) : nullptr;
}

bool saveSet(const ConstString& fileName, const char* rootName, FAttributes* set, const CmObject* object, bool ask)
{
    if (!rootName)
        return false;
    FNPath* copy = nullptr;
    FStream* stream = openSafeWriteStream(fileName, ask, copy);
    if (!stream)
        return false;
    IPtr<FAttributes> stored = set;
    bool ok = true;
    if (object) {
        stored = IPtr<FAttributes>::adopt(new FAttributes);
        ok = object->store(*stored);
    }
    if (ok) {
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        ok = archive.writeAttributes(rootName, *stored);
    }
    return finishSafeWrite(ok, stream, copy);
}

} // namespace

const FFileType& attributeXmlFileType()
{
    static const FFileType type(u"Tarvolund XML File", u"TEXT", u"xml", u"xml", u"text/xml");
    return type;
}

void setReplaceQuestion(ReplaceQuestion question) { gReplaceQuestion = question; }

void setSetAsideNotice(SetAsideNotice notice) { gSetAsideNotice = notice; }

FNPath* newAttributeDocumentPath(const ConstString& fileName, int32_t standardFolder)
{
    if (fileName.isEmpty())
        return nullptr;
    auto* path = new FNPath(fileName, standardFolder, kFile, nullptr, standardFolder == kUserSettingsFolder);
    path->setFileType(attributeXmlFileType());
    path->applyTypeExtension(false);
    return path;
}

FStream* openSafeWriteStream(const ConstString& fileName, bool ask, FNPath*& copyPath)
{
    copyPath = nullptr;
    auto path = IPtr<FNPath>::adopt(newAttributeDocumentPath(fileName, kUserSettingsFolder));
    if (!path)
        return nullptr;
    FNFileSystem& files = FNFileSystem::instance();
    const bool existed = files.exists(path);
    if (existed && ask) {
        String question(kReplaceText.text());
        question.append(fileName);
        question.append8("?");
        if (!gReplaceQuestion
            || !gReplaceQuestion(question, String(kReplaceButton.text()), String(kCancelButton.text())))
            return nullptr;
    }
    auto copy = IPtr<FNPath>();
    if (existed) {
        copy = IPtr<FNPath>::adopt(newCopyPath(*path));
        if (files.exists(copy))
            files.deleteFile(copy);
        // Without a copy the previous file is still kept: the new data goes to a temporary file
        // that replaces it only when complete.
        if (!keepCopy(*path, *copy))
            copy.reset();
    }
    FStream* stream = files.createStream(path, kStreamWrite, nullptr);
    if (!stream) {
        if (copy)
            files.deleteFile(copy);
        return nullptr;
    }
    copyPath = copy.detach();
    return stream;
}

bool finishSafeWrite(bool result, FStream* stream, FNPath* copyPath)
{
    FNFileSystem& files = FNFileSystem::instance();
    bool ok = result;
    if (stream) {
        ok = ok && stream->isOk();
        if (!ok && stream->isTypeOf("FFileStream", true))
            static_cast<FFileStream*>(stream)->discard();
        ok = files.closeStream(stream) && ok;
    } else {
        ok = false;
    }
    if (copyPath) {
        files.deleteFile(copyPath);
        copyPath->release();
    }
    return ok;
}

bool setAsideUnreadableDocument(const ConstString& fileName)
{
    auto path = IPtr<FNPath>::adopt(newAttributeDocumentPath(fileName, kUserSettingsFolder));
    if (!path)
        return false;
    // Without the user's file the read took its copy.
    if (!FNFileSystem::instance().exists(path))
        path = IPtr<FNPath>::adopt(newCopyPath(*path));
    return setAsideUnreadableFile(*path);
}

bool setAsideUnreadableFile(FNPath& path)
{
    const String before(path.getName());
    String keptAs;
    if (!moveUnreadableFileAside(path, keptAs))
        return false;
    tellSetAside(before, keptAs);
    return true;
}

bool moveUnreadableFileAside(FNPath& path, String& keptAs)
{
    FNFileSystem& files = FNFileSystem::instance();
    if (!files.exists(&path))
        return false;
    String base;
    path.getBaseName(base, true);
    String extension;
    path.getExtension(extension);
    for (int32_t number = 1; number <= 99; ++number) {
        String name(base);
        name.append8(" (unreadable");
        if (number > 1) {
            name.append8(" ");
            name.append8(std::to_string(number).c_str());
        }
        name.append8(").");
        name.append(extension);
        if (files.rename(&path, name)) {
            keptAs = name;
            return true;
        }
    }
    return false;
}

void tellSetAside(const String& name, const String& keptAs)
{
    if (gSetAsideNotice)
        gSetAsideNotice(name, keptAs);
}

FStream* openReadStream(const ConstString& fileName)
{
    bool found = false;
    // A file of the user's that is there but does not open counts as one that cannot be read:
    // with the copy read in its place the next save would write the older settings over it. So
    // does the copy in place of a missing file, which the second save would delete.
    for (const bool copy : {false, true})
        if (FStream* stream = openExisting(fileName, kUserSettingsFolder, copy, found); stream || found)
            return stream;
    return openExisting(fileName, kProgramFolder, false, found);
}

bool loadSettingsDocument(const ConstString& fileName, const std::function<bool()>& read)
{
    // The user's file, then its copy: a third would be one another copy of the program saved
    // meanwhile, which this reading leaves alone.
    constexpr int32_t kUserFiles = 2;
    for (int32_t setAside = 0;; ++setAside) {
        if (read())
            return true;
        if (setAside == kUserFiles || !setAsideUnreadableDocument(fileName))
            return false;
    }
}

bool FAttributes::saveObjectAsXml(const ConstString& fileName, const char* rootName, const CmObject& object, bool ask)
{
    return saveSet(fileName, rootName, nullptr, &object, ask);
}

bool FAttributes::saveToXmlFile(const ConstString& fileName, const char* rootName, FAttributes& set, bool ask)
{
    return saveSet(fileName, rootName, &set, nullptr, ask);
}

bool FAttributes::loadFromXmlFile(const ConstString& fileName, const char* rootName, FAttributes& set)
{
    FStream* stream = openReadStream(fileName);
    if (!stream)
        return false;
    bool ok = false;
    {
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kLoading);
        ok = archive.readAttributes(rootName, set);
    }
    FNFileSystem::instance().closeStream(stream);
    return ok;
}

bool FAttributes::loadObjectFromXml(const ConstString& fileName, const char* rootName, CmObject& object)
{
    FStream* stream = openReadStream(fileName);
    if (!stream)
        return false;
    const bool ok = loadObjectFromStream(*stream, rootName, object);
    FNFileSystem::instance().closeStream(stream);
    return ok;
}

bool FAttributes::loadObjectFromStream(FStream& stream, const char* rootName, CmObject& object)
{
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributesXmlArchive archive(stream, FAttributesXmlArchive::kLoading);
    return archive.readAttributes(rootName, *set) && object.restore(*set);
}

} // namespace vorn
