// The text viewer window's controller: the viewer for the skin, the title, opening and saving.
#include "gui/dialogs/utexteditcontroller.h"

#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "collect/fstream.h"
#include "collect/utranslator.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/fileselection.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/dialogs/utextstreamviewer.h"
#include "gui/skin/fviewnode.h"
#include "gui/values/uvalue.h"
#include "gui/view/uscrollview.h"
#include "storage/ffilesystem.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

namespace vorn {

namespace {

// Runs a text viewer window from two button values: a change of either reaches onChanged, which
// asks the file selector for a path and passes it to openPath or saveTo. The stream on show is
// held here and, with a reference of its own, by the viewer that createView builds, so setStream
// has to change both. How the stream is given back depends on opened_: dropStream closes one that
// openPath opened through the file system and merely releases one that a caller handed in. The
// title is looked up and set through the desktop's window for this controller, so updateTitle does
// nothing until such a window exists.
constexpr int32_t kScrollStyle = 147;
constexpr int32_t kScrollStep = 16;
constexpr const char16_t* kSaveFailedText = u"The file could not be saved.";

} // namespace

UTextEditController::UTextEditController(FStream* stream)
{
    // Ownership is set before the first append, because the list is given bare new objects that
    // nothing else deletes.
    fileTypes_.setOwnership(CmContainer::kTakesOver);
    fileTypes_.append(new FFileType(FFileType::textFile()));
    newValue(this, kOpenTag, "openFile");
    newValue(this, kSaveTag, "saveFile");
    if (stream) {
        stream_ = stream;
        stream_->addRef();
    }
}

UTextEditController::~UTextEditController()
{
    // The values go while the controller is still whole; by the time the base destructor runs,
    // this class's part is gone.
    removeAllValues();
    dropStream();
}

void UTextEditController::dropStream()
{
    if (!stream_)
        return;
    if (opened_)
        FNFileSystem::instance().closeStream(stream_);
    else
        stream_->release();
    // Both fields are reset, so a second call does nothing and the next stream starts as one that
    // was not opened here.
    stream_ = nullptr;
    opened_ = false;
}

void UTextEditController::addFileType(const FFileType& type)
{
    fileTypes_.append(new FFileType(type));
}

void UTextEditController::setStream(FStream* stream)
{
    // Setting the same stream again leaves the reference count and opened_ as they are.
    if (stream == stream_)
        return;
    // The new stream is retained and the viewer moved to it before dropStream, so the viewer has
    // let go of the old stream by the time that one is closed.
    if (stream)
        stream->addRef();
    if (viewer_)
        viewer_->setStream(stream);
    dropStream();
    stream_ = stream;
    // This comes last because the title is taken from stream_.
    updateTitle(nullptr);
}

void UTextEditController::updateTitle(const char16_t* text)
{
    UDesktop* desktop = UDesktop::peek();
    // The desktop may be missing, and the window is found by this object's CmObject pointer, hence
    // the explicit cast.
    UWindow* window = desktop ? desktop->findWindowByController(static_cast<CmObject*>(this)) : nullptr;
    if (!window)
        return;
    String title;
    if (text) {
        // An explicit text wins. The type test guards the cast to FFileStream; a stream of another
        // type, or a file stream without a path, falls through to the translated word.
        title = ConstString(text);
    } else if (stream_ && stream_->isTypeOf("FFileStream", true) && static_cast<FFileStream*>(stream_)->getPath()) {
        title = static_cast<FFileStream*>(stream_)->getPath()->getName();
    } else {
        title = ConstString(UTranslator::translateText(u"Untitled"));
    }
    window->setTitle(title);
}

bool UTextEditController::openPath(FNPath& path)
{
    FStream* stream = FNFileSystem::instance().openStream(&path, kStreamRead | kStreamShareRead, nullptr);
    if (!stream)
        return false;
    setStream(stream);
    // setStream took a reference of its own: the opening one is what closeStream gives back.
    stream->release();
    // Set only after setStream, whose dropStream call clears the flag while it gets rid of the
    // previous stream.
    opened_ = true;
    return true;
}

bool UTextEditController::saveTo(FNPath& path)
{
    if (!stream_)
        return false;
    FNFileSystem& files = FNFileSystem::instance();
    int32_t error = 0;
    FStream* target = files.createStream(&path, kStreamWrite, &error);
    if (!target) {
        alertFileFailure(ConstString(UTranslator::translateText(kSaveFailedText)), error);
        return false;
    }
    // The viewer reads through this same stream object, so the copy puts the position back where
    // it was, whether or not the writing succeeded.
    const int64_t position = stream_->tell();
    // The copy ends at a short read, which a read that failed gives too: the stream must be sound.
    const bool written = stream_->writeTo(*target) && stream_->isOk();
    stream_->seek(position, FStreamer::kSeekSet);
    // Kept past the close, which records the error of a file that could not be put in place.
    IPtr<FFileStream> file(target->isTypeOf("FFileStream", true) ? static_cast<FFileStream*>(target) : nullptr);
    // The temporary file goes and the old file stays: nothing half-written takes its place.
    if (!written && file)
        file->discard();
    // The close runs even after a failed write, since the target must be given back either way.
    // Success needs both results: a complete copy can still fail when the file is put in place.
    const bool closed = files.closeStream(target);
    if (!written || !closed) {
        alertFileFailure(ConstString(UTranslator::translateText(kSaveFailedText)), file ? file->getError(true) : 0);
        return false;
    }
    // Only the title takes the new name; stream_ stays the stream that was shown before.
    updateTitle(path.getName().text16());
    return true;
}

UView* UTextEditController::createView(FTagNode* element, UIDescription*)
{
    if (!element || !element->isKind(kTagView))
        return nullptr;
    auto* node = static_cast<FViewNode*>(element);
    if (String(node->getName()).compare(ConstString("editView")) != 0)
        return nullptr;
    const URect rect(node->getRect());
    // The plain IPtr constructor adds a reference to the one from new, which is left for the view
    // tree. The viewer's frame starts at 0, 0 because the element's own position goes to the
    // scroll view around it.
    viewer_ = IPtr<UTextStreamViewer>(new UTextStreamViewer(URect(0, 0, rect.getWidth(), rect.getHeight()), stream_));
    auto* scroll = new UScrollView(rect, kScrollStyle, viewer_.get(), 0);
    scroll->setScrollSteps(kScrollStep, kScrollStep);
    return scroll;
}

int64_t UTextEditController::notify(FMessage* message)
{
    if (message && message->isId("Before Open")) {
        updateTitle(nullptr);
        return 1;
    }
    return 0;
}

void UTextEditController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue", true))
        return;
    auto* value = static_cast<UValue*>(changedObject);
    // Values below 1 are ignored, so a button that goes to 1 and back to 0 runs the selector once.
    if (value->getInt() < 1)
        return;
    const bool open = value->getTag() == kOpenTag;
    if (!open && (value->getTag() != kSaveTag || !stream_))
        return;
    // The selector runs modally and the window may close meanwhile; this reference keeps the
    // controller alive until the chosen path has been handled.
    IPtr<UTextEditController> self(this);
    IPtr<UFileSelector> selector = IPtr<UFileSelector>::adopt(
        new UFileSelector(open ? UFileSelector::kOpenFile : UFileSelector::kSaveFile,
                          ConstString(UTranslator::translateText(open ? u"Open File" : u"Save File")), fileTypes_, -1, nullptr));
    if (selector->run() < 1 || !selector->getResult(0))
        return;
    if (open)
        openPath(*selector->getResult(0));
    else
        saveTo(*selector->getResult(0));
}

} // namespace vorn
