// VSTArrangementValue, the option-menu value through which a plug-in slot runs its plug-in on the
// whole speaker arrangement of its channel or on a part of it, and IVSTArrangementSource, what the
// slot's plug-in device offers it.
#pragma once

#include "audio/speakers/aspeakerarrangement.h"
#include "gui/values/umenuvalue.h"

#include <cstdint>
#include <string>

namespace vorn {

class VstOperator;

// The face of a plug-in slot's device that the arrangement choice reads. It announces message 1
// (kMsgChanged) to its dependents when its processor, its linked object or an arrangement
// changed. GUI thread.
class IVSTArrangementSource : public FUnknown
{
public:
    static const FUID& iid();

    // The device's input arrangement (no reference); null when it has none.
    virtual ASpeakerArrangement* getSourceInputArrangement() = 0;
    // The plug-in's processor, whose input and output arrangements are the plug-in's (no
    // reference); null when no plug-in is loaded.
    virtual VstOperator* getSourceProcessor() = 0;
    // The channel side the slot is linked to (no reference); its output arrangement is the
    // reference of side 0. Null when the slot is linked to nothing.
    virtual FUnknown* getLinkedObject() = 0;
};

// Menu tags: 0 the reference arrangement, 1 mono, 2 the centre alone, 3 the LFE alone, 4 stereo,
// 5 the reference's front speakers, 6 side left and right, 7 the reference's rear speakers, 8 the
// reference without its LFE speakers, 9 without its LFE and centre speakers, 10 without its
// centre speakers; 1000 "Open Routing Editor...". The value is the chosen tag, -1 for none. It
// holds a reference to its source and to the linked object and is a dependent of both. GUI
// thread only.
class VSTArrangementValue : public UMenuValue
{
public:
    VORN_DECLARE_CMCLASS(VSTArrangementValue, UMenuValue)

    static constexpr int32_t kRoutingEditorTag = 1000;

    // side 0: the reference is the output arrangement of the linked object; side 1: the input
    // arrangement of the source; any other side has no reference. With compareBothSides the
    // current entry is derived only while the plug-in's input and output arrangements are equal.
    // A source that offers no IVSTArrangementSource is as none.
    VSTArrangementValue(FUnknown* source = nullptr, int32_t side = 0, bool compareBothSides = true);
    VSTArrangementValue(const VSTArrangementValue& other);

    CmObject* clone() const override { return new VSTArrangementValue(*this); }

    // The arrangement a tag stands for, owned by the caller; null for the routing editor and
    // unknown tags.
    ASpeakerArrangement* entryArrangement(int32_t tag) const;
    // 0, with the arrangement copied to out, when the current tag stands for an arrangement of
    // at least one speaker; -1 otherwise (also for a negative value).
    int32_t getSelectedArrangement(ASpeakerArrangement& out) const;
    // Builds the entries that the reference can run a plug-in on, the separator and the routing
    // editor, then takes the range of the tags.
    void rebuildMenu();
    // Shows the entry whose arrangement the plug-in runs on now; -1 when none matches, the
    // plug-in has none, or (with compareBothSides) its two sides differ. justRebuilt: the menu
    // was made anew, so the current tag is not kept without looking.
    void selectCurrent(bool justRebuilt);

    // The entry's title; for tag 0 the reference's type name, for -1 that of the plug-in's
    // arrangement; " Cine" and " Music" are taken out of titles with a '-' after the first
    // character.
    void toString(String& out) override;
    // Message 1 from the source or the linked object rebuilds the menu or selects anew.
    void onChanged(CmObject* changedObject, int32_t message) override;

    int32_t getSide() const { return side_; }
    bool comparesBothSides() const { return compareBothSides_; }

protected:
    // Stops watching the source and the linked object and releases them.
    ~VSTArrangementValue() override;

private:
    IVSTArrangementSource* sourceInterface() const;
    // The arrangement every entry is cut from (empty when there is none), and the plug-in's for a
    // side (empty without a processor).
    void referenceArrangement(ASpeakerArrangement& out) const;
    void currentArrangement(int32_t side, ASpeakerArrangement& out) const;
    // Takes and watches the linked object, dropping the previous one.
    void setLinkedSource(FUnknown* linked);
    // Whether an item of the menu already stands for the speakers.
    bool menuHolds(const ASpeakerArrangement& arrangement) const;

    int32_t side_;
    bool compareBothSides_;
    FUnknown* source_;
    FUnknown* linkedSource_ = nullptr;
    std::u16string cineSuffix_;
    std::u16string musicSuffix_;
};

} // namespace vorn
