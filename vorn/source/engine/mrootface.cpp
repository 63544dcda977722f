// MRoot: the name, file, document title, contexts and storage notices of its outside face.
#include "engine/mroot.h"

#include "base/telllisted.h"
#include "engine/meditcontext.h"
#include "graphed/gdocument.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpath.h"

namespace vorn {

namespace {

// Where the root keeps its document's path after the document is gone.
constexpr uint32_t kPathAttribute = eventAttributeId("PATH");

bool holdsSeparator(const ConstString& name)
{
    return name.findNextChar16(0, kPathSeparator) >= 0 || name.findNextChar16(0, u'/') >= 0;
}

// The name with the file's extension: a different extension after the name's last "." is
// replaced, and a name without one gets it, so that the file keeps its type.
String withExtensionOf(const ConstString& name, const FPath& file)
{
    String result(name);
    String extension;
    if (!file.getExtension(extension))
        return result;
    const int32_t dot = result.findPrevChar16(-1, u'.');
    if (dot >= 0 && ConstString(result, dot + 1).compare(extension) == 0)
        return result;
    if (dot >= 0)
        result.remove(dot);
    result.appendChar16(u'.');
    result.append(extension);
    return result;
}

} // namespace

const FUID& IProjectPrivate::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xC7ABDCF4, 0xB9D14D8E, 0x930D2650, 0x0611336E));
    return id;
}

const FUID& IProjectStorageNotification::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xD361D332, 0x604A4DF7, 0x83B17B91, 0xA35184DB));
    return id;
}

GDocument* MRoot::getGDocument() const
{
    return document_ && document_->isTypeOf("GDocument", true) ? static_cast<GDocument*>(document_) : nullptr;
}

FString MRoot::getName() const
{
    GDocument* document = getGDocument();
    if (!document)
        return MGroupEvent::getName();
    if (FPath* file = document->getPath())
        return FString(file->getName());
    return document->getTitle();
}

void MRoot::setName(const ConstString& name)
{
    GDocument* document = getGDocument();
    if (!document) {
        MGroupEvent::setName(name);
        return;
    }
    FPath* file = document->getPath();
    if (!file) {
        document->setTitle(name);
        return;
    }
    // A name is one entry of the project's folder: anything else would move the file elsewhere.
    if (name.isEmpty() || holdsSeparator(name))
        return;
    // The name the file has already changes nothing, and the project stays as it was.
    const String fileName = withExtensionOf(name, *file);
    if (fileName.compare(file->getName()) == 0)
        return;
    if (!FNFileSystem::instance().rename(file, fileName))
        return;
    // The path object now names the renamed file; setting it again tells the document's followers.
    document->setPath(file);
    document->setModified();
}

IPath* MRoot::getWorkingDirectoryPath()
{
    IPtr<FNPath> folder = findProjectFolder();
    if (!isSameFolder(folder.get(), answeredFolder_.get()))
        answeredFolder_ = folder;
    return answeredFolder_ ? answeredFolder_->getIPath() : nullptr;
}

FPath* MRoot::getFilePath() const
{
    if (GDocument* document = getGDocument())
        return document->getPath();
    CmObject* kept = getObjectAttribute(kPathAttribute);
    return kept && kept->isTypeOf("FNPath", true) ? static_cast<FPath*>(kept) : nullptr;
}

IPath* MRoot::getPath()
{
    FPath* file = getFilePath();
    return file ? file->getIPath() : nullptr;
}

IPtr<FNPath> MRoot::findProjectFolder() const
{
    // The folder the project file was opened from or saved to is the project's folder: a project
    // copied or moved with its folder, or saved into another one, keeps its media beside its
    // file, never in the folder it kept from where it was made, which may be another project's
    // now (the original of a copy).
    if (FPath* file = getFilePath()) {
        String text;
        file->getFullPath(text);
        auto beside = IPtr<FNPath>::adopt(new FNPath(text, kFile));
        if (beside->ascend() && FNFileSystem::instance().exists(beside.get()))
            return beside;
    }
    FNPath* folder = workingDirectory_;
    if (!folder || folder->fullLength() == 0)
        return {};
    return IPtr<FNPath>(folder);
}

bool MRoot::isSameFolder(const FNPath* a, const FNPath* b)
{
    if (!a || !b)
        return a == b;
    String first;
    String second;
    a->getFullPath(first);
    b->getFullPath(second);
    return first == second;
}

bool MRoot::getDocumentName(String& name)
{
    GDocument* document = getGDocument();
    if (!document || document->getTitle().isEmpty())
        return false;
    name = document->getTitle();
    return true;
}

IProjectContext* MRoot::createContextForValue(FUnknown* value)
{
    MEvent* event = nullptr;
    if (value) {
        CmObject* object = toCmObject(value);
        if (!object || !object->isTypeOf("MEvent", true))
            return nullptr;
        event = static_cast<MEvent*>(object);
        if (event != this && event->getRoot() != this)
            return nullptr;
    }
    MEditContext* context = createEditContext(event);
    return context ? context->getProjectContext() : nullptr;
}

void MRoot::tellStorageListeners() const
{
    // A listener may register or remove listeners while it is told: one removed meanwhile is not
    // told, and each is held while it is.
    auto* face = static_cast<IProject2*>(const_cast<MRoot*>(this));
    tellListed(storageListeners_, [face](FUnknown* listener) {
        if (IPtr<IProjectStorageNotification> told = vorn::queryInterface<IProjectStorageNotification>(listener))
            told->aboutToStore(face);
        return false;
    });
}

} // namespace vorn
