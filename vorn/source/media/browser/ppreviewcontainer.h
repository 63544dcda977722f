// QvMedia::PPreviewContainer, the controller of the media browser's previewer area: one
// previewer of every registered kind, the preview values they share, and the previewer that
// shows the browser's selection.
#pragma once

#include "base/fstring.h"
#include "gui/values/fcontroller.h"
#include "media/browser/ipreviewcontroller.h"

#include <cstdint>

namespace vorn {

class UHostList;
class UValueContainer;
class UView;

namespace QvMedia {

// GUI thread only. Selections are applied at once.
class PPreviewContainer : public FController, public IPreviewContainer
{
public:
    const char* className() const override { return "QvMedia::PPreviewContainer"; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, "QvMedia::PPreviewContainer") || (askBase && FController::isTypeOf(name, true));
    }

    // Makes one previewer of every registered creation function, in registration order.
    PPreviewContainer();
    PPreviewContainer(const PPreviewContainer&) = delete;
    PPreviewContainer& operator=(const PPreviewContainer&) = delete;
    // The container is one per browser.
    CmObject* clone() const override { return nullptr; }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FController::addRef(); }
    uint32_t release() override { return FController::release(); }

    UValueContainer* getValues() override { return values_; }
    bool isContextMode() override;

    // One selected medium (null: none or several).
    void setMedium(FUnknown* medium, bool allowAutoPlay);
    // Selecting the media that play already stops them; a null list does nothing.
    void setMediaSelection(UHostList* list, bool allowAutoPlay);
    // Picks the previewer of the first medium's "MediaType", hands it the list and keeps it.
    void applySelection(UHostList* list, bool allowAutoPlay);
    // The previewer of that media type, not retained; null for an empty name or none.
    IPreviewController* findPreviewer(const char* mediaType) const;
    IPreviewController* getCurrent() const { return current_; }
    UView* getHostView() const { return hostView_; }
    void stopPreview();

    UValue* getValue(const char* name) override;
    // For the skin element "previewer": the view the current previewer's panel goes into.
    UView* createView(FTagNode* element, UIDescription* description) override;
    // "Set Media Selection" (object "list", integer "allow Auto Play") and "View Added".
    int64_t notify(FMessage* message) override;
    // Value edits: "previewActive" and "autoplay" here, everything else to the current previewer.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The media type of the list's first medium: its "MediaType" attribute; empty when it has
    // none.
    static String mediaTypeOf(UHostList* list);

protected:
    ~PPreviewContainer() override;

private:
    void selectPreviewer(const char* mediaType);
    void showPreviewerView();

    UValueContainer* values_ = nullptr;
    UHostList* previewers_ = nullptr;
    UHostList* selection_ = nullptr;
    IPreviewController* current_ = nullptr;
    UView* hostView_ = nullptr;
    // Whose panel hostView_ holds.
    IPreviewController* shown_ = nullptr;
    bool smallView_ = false;
};

} // namespace QvMedia
} // namespace vorn
