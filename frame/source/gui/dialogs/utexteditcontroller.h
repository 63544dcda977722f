// UTextEditController: the controller of a window around a text stream viewer, which opens the
// stream shown and saves a copy of it through the file selector.
#pragma once

#include "collect/cmlinkedlist.h"
#include "gui/values/uvaluecontainer.h"

namespace vorn {

class FFileType;
class FNPath;
class FStream;
class UTextStreamViewer;

// Values "openFile" (tag 0) and "saveFile" (tag 1) are its buttons. GUI thread only.
class UTextEditController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(UTextEditController, UValueContainer)

    enum Tags : int32_t
    {
        kOpenTag = 0,
        kSaveTag = 1,
    };

    // Retains the stream (may be null); the file types start with plain text.
    explicit UTextEditController(FStream* stream);
    UTextEditController(const UTextEditController&) = delete;
    UTextEditController& operator=(const UTextEditController&) = delete;

    // The type is copied.
    void addFileType(const FFileType& type);
    // The viewer shows the stream; the window's title follows.
    void setStream(FStream* stream);
    FStream* getStream() const { return stream_; }
    // The window of this controller gets the text, else the stream's file name, else the
    // translated "Untitled".
    void updateTitle(const char16_t* text);
    // Opens the file for reading and shows it; false, changing nothing, when it cannot be opened.
    bool openPath(FNPath& path);
    // Writes the whole stream shown into the file; false without a stream or when the file
    // cannot be written (the old file then stays), which a warning alert tells with the
    // system's reason.
    bool saveTo(FNPath& path);

    // "editView": the viewer on the stream inside a scroll view of the element's rectangle.
    UView* createView(FTagNode* element, UIDescription* description) override;
    // "Before Open": the title; 1.
    int64_t notify(FMessage* message) override;
    // "openFile" and "saveFile" run the file selector.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The viewer the last createView built, or null; no reference added.
    UTextStreamViewer* getViewer() const { return viewer_.get(); }

protected:
    ~UTextEditController() override;

private:
    void dropStream();

    FStream* stream_ = nullptr;
    // Set when the controller opened the stream and closes it through the file system.
    bool opened_ = false;
    // Held with a reference: the window's view tree, which owns the viewer, may go first.
    IPtr<UTextStreamViewer> viewer_;
    CmLinkedList fileTypes_;
};

} // namespace vorn
