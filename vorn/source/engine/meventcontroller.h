// MEventController, the base of the controllers through which editors, the info line and the
// inspector show and edit events, and MEventInfoController, the info line's controller of one
// event or of a selection of events.
#pragma once

#include "base/fstring.h"
#include "engine/mcontext.h"
#include "gui/values/fcontroller.h"

#include <cstdint>
#include <vector>

namespace vorn {

class MCommand;
class MEvent;
class UValue;
class UView;

// Keeps one reference to its event. A controller cached by its event lives only while somebody
// besides the event holds it: the release that leaves the cache's reference alone drops the
// cache and with it the controller. GUI thread only.
class MEventController : public FController
{
public:
    VORN_DECLARE_TYPE(MEventController, FController)

    // One selected event and the context it is shown in.
    struct Selected
    {
        MEvent* event;
        MContext context;
    };

    // The event may be null (a controller of a selection).
    explicit MEventController(MEvent* event = nullptr);

    uint32_t release() override;
    // "Reset State" (with the attribute "Parent"): resetState; handled. "TextEditTyping" (a text
    // field of the controller is being typed into): handed to the event's project root;
    // handled.
    int64_t notify(FMessage* message) override;
    // The notepad's editor committed the user's text: held to what the event's stored form
    // takes (MEvent::holdNotepadText).
    void onChanged(CmObject* changedObject, int32_t message) override;

    virtual void resetState(CmObject* parent) {}
    // The controller keeps a copy of the context, which holds its container.
    virtual void setContext(const MContext& context);
    virtual void setSelection(const std::vector<Selected>& selection) {}
    virtual bool isMultiEvent() const { return false; }
    virtual void setSizeStartMode(bool on) {}
    virtual bool isSizeStartMode() const { return false; }
    // The increment and decrement keys of a field: count steps, negative ones down.
    virtual void stepValue(UValue* value, int32_t count) {}
    // The view that shows the controller's fields (caller's reference); null in the base.
    virtual UView* createView(const char* name) { return nullptr; }
    // The skin's element named "notepad" becomes, while the controller has an event, a text
    // editor on the event's notepad (made when missing) on the skin colour
    // "inspectorNotepadBack", reporting to the controller with kNotepadTag; the builder builds
    // every other element itself (null).
    UView* createView(FTagNode* element, UIDescription* description) override;
    static constexpr int32_t kNotepadTag = 0x6E707669;

    MEvent* getEvent() const { return event_; }
    // Null before a context was given.
    const MContext* getContext() const { return hasContext_ ? &context_ : nullptr; }

protected:
    ~MEventController() override;
    // Whether the change report comes from the notepad's editor.
    static bool isNotepadValue(CmObject* changedObject);

    MEvent* event_;
    MContext context_;
    bool hasContext_ = false;
};

// The fields name, start, end, length, offset, muted, locked, root key and transpose, each a
// value made on first request and bound to the controller with its tag. The transpose field
// shows the event's transposition with the global transpose player's added, and makes the
// controller that player's dependent while it lives. A change of a value becomes one undoable
// action on the event, or on every selected event: with the "All Events Same Value" modifier
// held every event takes the value, otherwise each is changed by the difference the change
// makes for the first selected event.
class MEventInfoController : public MEventController
{
public:
    VORN_DECLARE_TYPE(MEventInfoController, MEventController)

    enum Tag : int32_t
    {
        kAllFields = 141414,
        kName = 141415,
        kStart = 141416,
        kEnd = 141417,
        kLength = 141418,
        kOffset = 141419,
        kMuted = 141420,
        kLocked = 141421,
        kTranspose = 141422,
        kRootKey = 141423,
    };

    // Mode bits.
    static constexpr uint32_t kMultiEvent = 0x1;
    static constexpr uint32_t kSizeStart = 0x2;

    // For one event (mode 0).
    explicit MEventInfoController(MEvent* event);
    // For a selection (multi-event mode).
    MEventInfoController();

    // The value of the field of that name, made and filled on first request; null for an
    // unknown name. The controller owns it.
    UValue* getValue(const char* name) override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "invalid": every field refreshed from the (first) event; handled.
    int64_t notify(FMessage* message) override;

    void setSelection(const std::vector<Selected>& selection) override;
    bool isMultiEvent() const override { return (mode_ & kMultiEvent) != 0; }
    void setSizeStartMode(bool on) override;
    bool isSizeStartMode() const override { return (mode_ & kSizeStart) != 0; }
    void stepValue(UValue* value, int32_t count) override;
    // The global skin's template named by the view name, built with this controller; null
    // without a view name or such a template. The asked name is not used.
    using MEventController::createView;
    UView* createView(const char* name) override;

    // The end field over several candidates: the typed end is clamped into the ends that every
    // candidate (but size-locked and point events) allows, each range moved by the event's
    // distance to the reference event in relative mode. True when it clamped the value; an
    // empty intersection sets invalid. False for the other fields.
    bool constrainValue(int32_t tag, const std::vector<Selected>& candidates, bool& invalid, MEvent* reference,
                        const MContext* referenceContext);
    // The undo title of the field's change; empty for an unknown tag.
    FString getActionTitle(int32_t tag) const;
    // After a change of the start field the transport goes to the selection's start, after one
    // of the end or length field to its end (the commands "Transport" / "Locate Selection" and
    // "Locate Selection End"), when the global transport allows locating now.
    void locateField(int32_t tag);
    // Fills one field (all of them for kAllFields) from the event and enables it or not.
    void refreshField(int32_t tag, MEvent* event, const MContext& context);
    // The command that gives the event the field's value, or null when nothing is to change;
    // a reference event other than the event carries its change over (relative mode). Sets
    // invalid when the value cannot apply to the event.
    MCommand* makeCommand(int32_t tag, MEvent* event, const MContext& context, bool& invalid, MEvent* reference,
                          const MContext* referenceContext);

    const FString& getViewName() const { return viewName_; }
    void setViewName(const ConstString& name) { viewName_ = name; }
    // The value of the tag, or null while it has not been asked for.
    UValue* findValue(int32_t tag) const;

    // The edit modifier category and action that choose absolute mode.
    static const char* modifierCategory() { return "Info Line"; }
    static const char* sameValueAction() { return "All Events Same Value"; }
    // Registers the "All Events Same Value" choice (Control) with the program's edit
    // modifiers; true when it is there.
    static bool registerEditModifier();
    // Whether the modifier keys held now are the ones chosen for "All Events Same Value";
    // false while the choice is not registered.
    static bool sameValueHeld();

protected:
    ~MEventInfoController() override;

private:
    // The start in size-start mode: the end and the content stay; a start outside the event's
    // size limits sets invalid.
    MCommand* makeSizeStartCommand(MEvent* event, const MContext& context, double target, bool& invalid,
                                   MEvent* reference, const MContext* referenceContext);
    // The lengths the event's size limits allow.
    static void lengthRange(MEvent* event, const MContext& context, double& low, double& high);

    struct Field
    {
        int32_t tag;
        const char* name;
    };
    static const Field kFields[];

    UValue* makeValue(int32_t tag);
    bool takeSubject(MEvent*& event, const MContext*& context) const;
    void applyChange(int32_t tag);
    void releaseSelection();

    // The global transposition at the event's root key, 0 when the event ignores it.
    static int32_t globalTransposition(const MEvent* event);

    std::vector<UValue*> values_;
    std::vector<Selected> selection_;
    // The transpose player the controller depends on, with a reference; null until the
    // transpose field is made.
    CmObject* transposePlayer_ = nullptr;
    FString viewName_;
    uint32_t mode_;
};

} // namespace vorn
