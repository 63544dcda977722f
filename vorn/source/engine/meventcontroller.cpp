// MEventController and MEventInfoController: the cached controller's lifetime, the info line's
// fields, and the commands their changes become.
#include "engine/meventcontroller.h"

#include "base/onetimeprocedure.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "automation/mautomationnode.h"
#include "engine/mattributecommands.h"
#include "engine/mautomationmovedata.h"
#include "engine/mcommandpreparer.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/mevent.h"
#include "engine/mmacrocommand.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mpostcommands.h"
#include "engine/mroot.h"
#include "engine/msizecommands.h"
#include "engine/mtrackevent.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/geditmodifiers.h"
#include "gui/menus/gplugcommands.h"
#include "gui/controls/utexteditorview.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "midi/prootkeyvalue.h"
#include "tempobeat/mtransposeplayer.h"
#include "timeedit/mlockvalue.h"
#include "transport/tgtransport.h"
#include "transport/transportcommands.h"
#include "transport/ttimevalue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// The track flag of a lane track, whose events keep the locks of their lane.
constexpr uint32_t kLaneTrackFlag = 0x1;

// Positions compare equal within this.
constexpr double kPositionTolerance = 0.0001;

bool samePosition(double a, double b)
{
    return std::fabs(a - b) < kPositionTolerance;
}

// Whether the event's length and offset count in the reference's units. Where they do, the event
// takes the reference's change as the same number; else as the same time, which the conversion
// takes where the change happens (a length's at the end, an offset's before the start), as the
// tempo there has it.
bool countsAlike(const MEvent* event, const MContext& context, const MEvent* reference,
                 const MContext& referenceContext)
{
    return MContext::sameDomain(context.getDomainFor(event), referenceContext.getDomainFor(reference));
}

// The track an event shown in the context lies on: the context's container or the nearest
// track above it through the holding nodes; null outside a track.
MEvent* trackOf(const MContext& context)
{
    MEvent* container = context.getContainer();
    // The depth limit ends the walk even if containers hold each other in a circle. Where a node
    // has several owners, the first one is followed.
    for (int32_t depth = 0; container && depth < 64; ++depth) {
        if (container->isTrack())
            return container;
        MDataNode* parent = container->getParentNode();
        container = parent && parent->countOwners() > 0 ? parent->getOwner(0) : nullptr;
    }
    return nullptr;
}

bool onLockedTrack(const MContext& context)
{
    // Outside a track nothing counts as locked here.
    MEvent* track = trackOf(context);
    return track && track->isLocked();
}

MListNode* listNodeOf(MEvent* event)
{
    // The type is tested before the cast; an event in another kind of node gives null, and
    // makeCommand then makes nothing for it.
    MDataNode* node = event->getParentNode();
    return node && node->isTypeOf("MListNode", true) ? static_cast<MListNode*>(node) : nullptr;
}

// An event of a track that moves to the local start: with "Automation follows Events" on and
// automation on the track, the track's record takes the event's old range in (one record per
// context).
void recordAutomationMove(std::vector<IPtr<MAutomationMoveData>>& moves, MEvent* event, const MContext& context,
                          double start)
{
    MTrackEvent* track = context.getTrackEvent();
    // Automation counts only when the track itself is the container, so an event inside a nested
    // container leaves it alone.
    MAutomationNode* automation = track && track == context.getContainer() ? track->getAutomationNode() : nullptr;
    if (!automation || automation->countEvents() == 0 || !MEditMethods::automationFollowsEvents())
        return;
    // The old range can still be read from the event, because the move is only collected here and
    // takes effect when applyChange commits.
    const double oldStart = context.getAbsoluteStart(event);
    const double oldEnd = context.getAbsoluteEnd(event);
    // A further event of the same track passes on its range alone; the distance stays the one
    // taken from the first event. For a first event at 2 s moving to 5 s that distance is 3 s.
    for (IPtr<MAutomationMoveData>& move : moves) {
        if (move->getContext()->getContainer() == track) {
            move->widen(oldStart, oldEnd);
            return;
        }
    }
    moves.push_back(IPtr<MAutomationMoveData>::adopt(
        new MAutomationMoveData(automation, &context, oldStart, oldEnd, context.localToAbsolute(start) - oldStart)));
}

// Semitones, shown with their sign.
class TransposeValue : public UIntDefValue
{
public:
    // The same limits that makeCommand clamps an event's transposition to.
    TransposeValue() : UIntDefValue(-100, 100, 0) { setInt(0); }
    void toString(String& out) override
    {
        // A representation text has precedence. Otherwise 3 becomes "+3", while -3 and 0 need no
        // added sign.
        if (!getRepresentationText(out))
            out.printf8(value_ > 0 ? "+%d" : "%d", value_);
    }

protected:
    ~TransposeValue() override = default;
};

const OneTimeProcedure gRegisterModifier(true, &MEventInfoController::registerEditModifier, "MEventInfoController",
                                         50);

} // namespace

// ---------------------------------------------------------------------------------------------

MEventController::MEventController(MEvent* event) : event_(event)
{
    if (event_)
        event_->addRef();
}

MEventController::~MEventController()
{
    if (event_)
        event_->release();
}

uint32_t MEventController::release()
{
    const uint32_t left = FController::release();
    // With one reference left and the event still finding this controller, only the cache holds
    // it. The count is tested first because at zero the object is gone and event_ may no longer be
    // read; that is also the case when the removal below calls release again.
    if (left == 1 && event_ && event_->findEventController() == this) {
        // Removing the cache destroys this controller, which may hold the event's last
        // reference: keep the event alive until its attribute list is done with the removal.
        MEvent* event = event_;
        event->addRef();
        event->removeEventController();
        event->release();
        // The controller no longer exists here, so the result is a constant and no member is
        // touched.
        return 0;
    }
    return left;
}

int64_t MEventController::notify(FMessage* message)
{
    if (message && message->isId("Reset State")) {
        resetState(message->getObject("Parent"));
        return 1;
    }
    // Typing is passed on to the event's root. The message counts as handled even when there is no
    // event or root to pass it to.
    if (message && message->isId("TextEditTyping")) {
        if (MRoot* root = event_ ? event_->getRoot() : nullptr)
            root->notify(message);
        return 1;
    }
    return FController::notify(message);
}

bool MEventController::isNotepadValue(CmObject* changedObject)
{
    // The type is tested before the cast, and the tag tells the notepad's value from other values.
    return changedObject && changedObject->isTypeOf("UValue", true) &&
           static_cast<UValue*>(changedObject)->getTag() == kNotepadTag;
}

void MEventController::onChanged(CmObject* changedObject, int32_t message)
{
    // Notepad messages end here whatever their kind, but only a real change makes the event keep
    // the text.
    if (isNotepadValue(changedObject)) {
        if (message == kMsgChanged && event_)
            event_->holdNotepadText();
        return;
    }
    FController::onChanged(changedObject, message);
}

// Builds a view only for the element named "notepad" and only when the event provides a text
// buffer; null leaves the element to the caller.
UView* MEventController::createView(FTagNode* element, UIDescription*)
{
    UTextEditorBuffer* notepad = event_ && element && element->getName().compare(ConstString("notepad")) == 0
                                     ? event_->getNotepad(true)
                                     : nullptr;
    if (!notepad)
        return nullptr;
    const URect frame(static_cast<FViewNode*>(element)->getRect());
    auto* view = new UTextEditorView(frame, notepad,
                                     UTextEditorView::kWrap | UTextEditorView::kCommitOnRemove |
                                         UTextEditorView::kCommitOnFocusLoss | UTextEditorView::kTypingMessages);
    UColor background;
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    // The colour is set only when the skin defines it, so the view otherwise keeps its own
    // background.
    if (scheme && scheme->getSkinColor("inspectorNotepadBack", background))
        view->setBackgroundColor(background);
    // This is the tag that isNotepadValue looks for when a change comes back.
    view->setController(this, kNotepadTag);
    return view;
}

void MEventController::setContext(const MContext& context)
{
    context_ = context;
    hasContext_ = true;
}

// ---------------------------------------------------------------------------------------------

const MEventInfoController::Field MEventInfoController::kFields[] = {
    {kName, "name"},     {kStart, "start"}, {kEnd, "end"},       {kLength, "length"},
    {kOffset, "offset"}, {kMuted, "muted"}, {kLocked, "locked"}, {kRootKey, "rootkey"},
    {kTranspose, "transpose"},
};

MEventInfoController::MEventInfoController(MEvent* event) : MEventController(event), mode_(0) {}

// Without an event of its own, this form takes its subject from the selection; until setSelection
// is given one, fields are made but not filled.
MEventInfoController::MEventInfoController() : MEventController(nullptr), mode_(kMultiEvent) {}

MEventInfoController::~MEventInfoController()
{
    for (UValue* value : values_) {
        // Values may be held longer by others, so each is detached first and cannot call back into
        // a destroyed controller.
        value->setController(nullptr, value->getTag(), false);
        value->release();
    }
    releaseSelection();
    if (transposePlayer_) {
        // Unregistered before the reference is dropped, and through the same CmObject pointer that
        // makeValue registered.
        FObject::removeDependent(transposePlayer_, static_cast<CmObject*>(this));
        transposePlayer_->release();
    }
}

void MEventInfoController::releaseSelection()
{
    // Entries are never null, as setSelection leaves those out, and each holds one reference.
    for (Selected& selected : selection_)
        selected.event->release();
    selection_.clear();
}

void MEventInfoController::setSelection(const std::vector<Selected>& selection)
{
    // The new references are taken before the old ones are dropped. An event in both selections,
    // held by nothing else, would otherwise be destroyed in between.
    for (const Selected& selected : selection) {
        if (selected.event)
            selected.event->addRef();
    }
    releaseSelection();
    for (const Selected& selected : selection) {
        if (selected.event)
            selection_.push_back(selected);
    }
}

void MEventInfoController::setSizeStartMode(bool on)
{
    // In this mode a change of the start field sizes the event from its left edge instead of
    // moving it; makeCommand branches on it.
    mode_ = on ? (mode_ | kSizeStart) : (mode_ & ~kSizeStart);
}

// For mute and lock the title follows the value as it stands now, so it has to be asked for after
// the new state is in the value and before a refresh can replace it. An unknown tag gives an empty
// title.
FString MEventInfoController::getActionTitle(int32_t tag) const
{
    const char16_t* key = nullptr;
    switch (tag) {
    case kName:
        key = u"Rename Events";
        break;
    case kStart:
        key = u"Move Events";
        break;
    case kEnd:
    case kLength:
        key = u"Size Events";
        break;
    case kOffset:
        key = u"Set Offset";
        break;
    case kMuted: {
        UValue* value = findValue(kMuted);
        key = value && value->getInt() != 0 ? u"Mute Events" : u"Unmute Events";
        break;
    }
    case kLocked: {
        UValue* value = findValue(kLocked);
        key = value && value->getInt() != 0 ? u"Lock Event" : u"Unlock Event";
        break;
    }
    case kTranspose:
        key = u"Transpose";
        break;
    case kRootKey:
        key = u"Root Key";
        break;
    default:
        return FString();
    }
    return FString(UTranslator::translateText(key));
}

// Values are made on demand, so null simply means that the field was never asked for; refreshing
// and command making skip such fields.
UValue* MEventInfoController::findValue(int32_t tag) const
{
    for (UValue* value : values_) {
        if (value->getTag() == tag)
            return value;
    }
    return nullptr;
}

UValue* MEventInfoController::makeValue(int32_t tag)
{
    UValue* value = nullptr;
    switch (tag) {
    case kName:
        value = new UStringValue();
        break;
    case kStart:
    case kEnd:
        value = new TTimeValue(TTimeDomain::secondsDomain(), false);
        break;
    case kLength:
    case kOffset: {
        auto* relative = new TTimeValue(TTimeDomain::secondsDomain(), false);
        relative->setLength(true);
        relative->setRelative(true);
        value = relative;
        break;
    }
    case kMuted: {
        // The positions matter: entry 0 stands for not muted and entry 1 for muted, the numbers
        // refreshField sets and makeCommand reads.
        static const char* const kEntries[] = {"-", "Muted", nullptr};
        value = new UStringListValue(kEntries);
        break;
    }
    case kLocked:
        value = new MLockValue();
        break;
    case kTranspose:
        value = new TransposeValue();
        // The controller registers with the player once and holds a reference, so the destructor
        // can unregister from a player that still exists. The shown transposition can then follow
        // a change of the global one.
        if (MTransposePlayer* player = MTransposePlayer::instance(); player && !transposePlayer_) {
            transposePlayer_ = player;
            player->addRef();
            FObject::addDependent(transposePlayer_, static_cast<CmObject*>(this));
        }
        break;
    case kRootKey:
        value = new PRootKeyValue();
        break;
    default:
        return nullptr;
    }
    value->setController(this, tag, false);
    values_.push_back(value);
    return value;
}

// Gives the value of a named field, making it at the first request and filling it at once if there
// is a subject. The value stays owned by values_, and a later request returns the same one. An
// unknown name gives null.
UValue* MEventInfoController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    for (const Field& field : kFields) {
        if (std::strcmp(field.name, name) != 0)
            continue;
        if (UValue* value = findValue(field.tag))
            return value;
        UValue* value = makeValue(field.tag);
        MEvent* event = nullptr;
        const MContext* context = nullptr;
        if (takeSubject(event, context))
            refreshField(field.tag, event, *context);
        return value;
    }
    return nullptr;
}

// Finds the event the fields show. In a selection this is the first entry, which is also the
// reference for relative edits. The outputs may be used only when the result is true, and they
// point into the selection or this controller, so they last no longer than those.
bool MEventInfoController::takeSubject(MEvent*& event, const MContext*& context) const
{
    if (isMultiEvent()) {
        if (selection_.empty())
            return false;
        event = selection_.front().event;
        context = &selection_.front().context;
        return true;
    }
    event = event_;
    context = getContext();
    return event && context;
}

void MEventInfoController::refreshField(int32_t tag, MEvent* event, const MContext& context)
{
    if (tag == kAllFields) {
        // Each field comes back through this method; those without a value end at the test below.
        for (const Field& field : kFields)
            refreshField(field.tag, event, context);
        return;
    }
    UValue* value = findValue(tag);
    if (!value || !event)
        return;
    const bool trackLocked = onLockedTrack(context);
    const bool othersLocked = event->hasFlag(MEvent::kOthersLocked);
    const bool positionLocked = event->hasFlag(MEvent::kPositionLocked);
    const bool sizeLocked = event->hasFlag(MEvent::kSizeLocked);
    // A locked track disables the fields first, and the event's own flags narrow that further:
    // position for start and offset, size for end and length, the remaining lock for name, mute
    // and transposition.
    bool enabled = !trackLocked;
    switch (tag) {
    case kName:
        static_cast<UStringValue*>(value)->setString(event->getName());
        enabled = enabled && !othersLocked;
        break;
    case kStart:
        static_cast<TTimeValue*>(value)->setSeconds(context.getAbsoluteStart(event), false);
        enabled = enabled && !positionLocked;
        break;
    case kEnd:
        static_cast<TTimeValue*>(value)->setSeconds(context.getAbsoluteEnd(event), false);
        enabled = enabled && !sizeLocked;
        break;
    // Lengths and offsets count in the event's own units (ticks in musical time): shown as time.
    case kLength:
        static_cast<TTimeValue*>(value)->setSeconds(context.getAbsoluteLength(event), false);
        enabled = enabled && !sizeLocked;
        break;
    case kOffset:
        static_cast<TTimeValue*>(value)->setSeconds(context.getAbsoluteOffset(event), false);
        enabled = enabled && !positionLocked;
        break;
    case kMuted:
        value->setInt(event->isMuted() ? 1 : 0);
        enabled = enabled && !othersLocked;
        break;
    case kLocked:
        // The event's own locks do not disable this field, as they could then not be taken off
        // here.
        value->setInt(event->getLockMask());
        break;
    case kRootKey:
        value->setInt(event->getRootKey());
        enabled = true;
        break;
    case kTranspose:
        // Without edit methods the field keeps both its number and its enabled state.
        if (!context.getEditMethods())
            return;
        // Shown is the sum of both parts, an own 2 with a global 3 giving 5; makeCommand takes the
        // global part off again.
        value->setInt(event->getTranspose() + globalTransposition(event));
        enabled = enabled && !othersLocked;
        break;
    default:
        return;
    }
    value->enable(enabled);
}

// Turns the field's value into a command for one event. Null alone means that this event is
// skipped; invalid set to true means that the whole edit has to be dropped. The caller owns the
// command. With a reference, the event keeps its distance to it instead of taking the typed value
// itself.
MCommand* MEventInfoController::makeCommand(int32_t tag, MEvent* event, const MContext& context, bool& invalid,
                                            MEvent* reference, const MContext* referenceContext)
{
    UValue* value = findValue(tag);
    MListNode* node = event ? listNodeOf(event) : nullptr;
    if (!value || !node || event->vetoesExternalEdit() || onLockedTrack(context))
        return nullptr;
    // The reference itself takes the typed value directly; the others are shifted by their
    // distance to it.
    const bool relative = reference && referenceContext && reference != event;
    switch (tag) {
    case kName: {
        if (event->hasFlag(MEvent::kOthersLocked))
            return nullptr;
        const FString& text = static_cast<UStringValue*>(value)->getString();
        // An unchanged name makes no command, so confirming a field untouched leaves the macro
        // empty and nothing is committed.
        if (text.compare(event->getName()) == 0)
            return nullptr;
        return new MRenameCommand(event, text, node);
    }
    case kStart: {
        if (isSizeStartMode())
            return makeSizeStartCommand(event, context, static_cast<TTimeValue*>(value)->getSeconds(), invalid,
                                        relative ? reference : nullptr, referenceContext);
        if (event->hasFlag(MEvent::kPositionLocked))
            return nullptr;
        double target = static_cast<TTimeValue*>(value)->getSeconds();
        // In musical time the move is one of bars and beats: the same for every event of a
        // selection whatever the tempo where it lies.
        const bool musical = context.getDomain().getKind() == kTimeTicks;
        double ticks = 0.0;
        if (musical) {
            ticks = context.secondsToTicks(target);
            // The distance is added in ticks. With the reference at 1000 typed to 1480, an event
            // at 3000 goes to 3480.
            if (relative)
                ticks += context.localToTicks(event->getStart()) -
                         referenceContext->localToTicks(reference->getStart());
            target = context.ticksToSeconds(ticks);
        } else if (relative) {
            target += context.getAbsoluteStart(event) - referenceContext->getAbsoluteStart(reference);
        }
        // One event outside the project refuses the edit for the whole selection. If the reference
        // goes from 5 s to 1 s, an event at 3 s would land at -1 s, so nothing moves.
        if (target < 0.0 || target > MEvent::kMaxProjectSeconds) {
            invalid = true;
            return nullptr;
        }
        if (samePosition(target, context.getAbsoluteStart(event)))
            return nullptr;
        // In musical time the local start comes straight from the ticks, which spares it the
        // rounding of a way through seconds and the tempo.
        const double start = musical ? context.ticksToLocal(ticks) : context.absoluteToLocal(target);
        return new MMoveInsideCommand(event, node, start, event->getPriority(), -1);
    }
    case kEnd: {
        if (event->hasFlag(MEvent::kSizeLocked) || event->isPointEvent())
            return nullptr;
        double target = static_cast<TTimeValue*>(value)->getSeconds();
        // Ends keep their distance in seconds: with the reference's end typed from 8 to 10, an end
        // at 12 goes to 14.
        if (relative)
            target += context.getAbsoluteEnd(event) - referenceContext->getAbsoluteEnd(reference);
        if (samePosition(target, context.getAbsoluteEnd(event)))
            return nullptr;
        return new MSizeEndCommand(event, context, context.absoluteToLocal(target));
    }
    case kLength: {
        if (event->hasFlag(MEvent::kSizeLocked) || event->isPointEvent())
            return nullptr;
        // The value is time; the event's length counts in its own units.
        const double typed = static_cast<TTimeValue*>(value)->getSeconds();
        // The range is in seconds, so a length counted in other units is converted before it is
        // compared.
        double low = 0.0;
        double high = 0.0;
        lengthRange(event, context, low, high);
        double length = 0.0;
        if (relative) {
            // In shared units the difference is taken there: with a reference of 480 ticks typed
            // to 720, an event of 960 becomes 1200. Otherwise it is taken in seconds: a reference
            // of 2 s typed to 2.5 s makes an event of 3 s last 3.5 s.
            if (countsAlike(event, context, reference, *referenceContext))
                length = event->getLength() + referenceContext->absoluteLengthToLocal(reference, typed) -
                         reference->getLength();
            else
                length = context.absoluteLengthToLocal(event, context.getAbsoluteLength(event) + typed -
                                                                  referenceContext->getAbsoluteLength(reference));
            const double seconds = context.localLengthToAbsolute(event, length);
            // A shifted length out of range refuses the whole edit, since clamping it would lose
            // the distance to the reference. A length typed for the event directly is clamped
            // below instead.
            if (seconds < low || seconds > high) {
                invalid = true;
                return nullptr;
            }
        } else {
            length = context.absoluteLengthToLocal(event, std::clamp(typed, low, high));
        }
        // A length of practically zero makes no command, which also covers a typed 0 where the
        // range begins at 0.
        if (samePosition(length, event->getLength()) || length <= 0.0001)
            return nullptr;
        return new MLengthCommand(event, node, length);
    }
    case kOffset: {
        if (event->hasFlag(MEvent::kPositionLocked) || !event->hasContent())
            return nullptr;
        const double typed = static_cast<TTimeValue*>(value)->getSeconds();
        double offset = 0.0;
        // The same three cases as for the length, but with no range to keep to: negative offsets
        // are not refused here.
        if (!relative)
            offset = context.absoluteOffsetToLocal(event, typed);
        else if (countsAlike(event, context, reference, *referenceContext))
            offset = event->getOffset() + referenceContext->absoluteOffsetToLocal(reference, typed) -
                     reference->getOffset();
        else
            offset = context.absoluteOffsetToLocal(event, context.getAbsoluteOffset(event) + typed -
                                                              referenceContext->getAbsoluteOffset(reference));
        if (samePosition(offset, event->getOffset()))
            return nullptr;
        return new MOffsetCommand(event, node, offset);
    }
    case kMuted: {
        if (event->hasFlag(MEvent::kOthersLocked) || !event->canMute())
            return nullptr;
        const bool mute = value->getInt() != 0;
        // The new state is the typed one, not a toggle, so events of a mixed selection that
        // already have it are skipped.
        if (mute == event->isMuted())
            return nullptr;
        return new MMuteCommand(event, node, mute);
    }
    case kLocked: {
        MEvent* track = trackOf(context);
        if (track && track->isTypeOf("MTrackEvent", true) &&
            (static_cast<MTrackEvent*>(track)->getTrackFlags() & kLaneTrackFlag))
            return nullptr;
        // The event's own locks are not asked here, so a fully locked event can be unlocked.
        const int32_t mask = value->getInt();
        if (mask == event->getLockMask())
            return nullptr;
        return new MEditLockCommand(event, node, mask);
    }
    case kTranspose: {
        MEditMethods* methods = context.getEditMethods();
        if (!methods || event->hasFlag(MEvent::kOthersLocked))
            return nullptr;
        int32_t transpose = value->getInt();
        // The event's own difference to the reference is kept. With a global part of 3 for both, a
        // reference of own 2 shows 5; typed to 7, an event of own 0 gets 7 + 0 - 2 - 3 = 2.
        if (relative)
            transpose += event->getTranspose() - reference->getTranspose();
        // Clamped after the global part is off, as the limits apply to what the event itself
        // stores.
        transpose = std::clamp(transpose - globalTransposition(event), -100, 100);
        if (transpose == event->getTranspose())
            return nullptr;
        // The edit methods can refuse as well, by setting invalid.
        return methods->createTransposeCommand(event, node, transpose, invalid);
    }
    default:
        return nullptr;
    }
}

int32_t MEventInfoController::globalTransposition(const MEvent* event)
{
    MTransposePlayer* player = MTransposePlayer::instance();
    // The global part depends on the event's root key, so it can differ within a selection. It is
    // 0 without a player and for events that ignore it.
    return player && !event->ignoresGlobalTranspose() ? player->getTransposition(event->getRootKey()) : 0;
}

MCommand* MEventInfoController::makeSizeStartCommand(MEvent* event, const MContext& context, double target,
                                                     bool& invalid, MEvent* reference,
                                                     const MContext* referenceContext)
{
    // Sizing from the left changes both start and length, so either lock prevents it.
    if (event->hasFlag(MEvent::kPositionLocked) || event->hasFlag(MEvent::kSizeLocked) || event->isPointEvent())
        return nullptr;
    if (reference)
        target += context.getAbsoluteStart(event) - referenceContext->getAbsoluteStart(reference);
    double startLow = 0.0;
    double startHigh = 0.0;
    double endLow = 0.0;
    double endHigh = 0.0;
    event->getSizeLimits(context, 1, startLow, startHigh, endLow, endHigh);
    // The limits are compared in absolute seconds, before the target becomes local. A target
    // outside refuses the edit rather than being clamped.
    if (target < startLow || target > startHigh) {
        invalid = true;
        return nullptr;
    }
    if (samePosition(target, context.getAbsoluteStart(event)))
        return nullptr;
    return new MSizeStartCommand(event, context, context.absoluteToLocal(target));
}

void MEventInfoController::lengthRange(MEvent* event, const MContext& context, double& low, double& high)
{
    double startLow = 0.0;
    double startHigh = 0.0;
    double endLow = 0.0;
    double endHigh = 0.0;
    event->getSizeLimits(context, 1, startLow, startHigh, endLow, endHigh);
    const double start = context.getAbsoluteStart(event);
    // The range of the end becomes one of the length by taking off the start: for a start of 10
    // and an end within 10.5 to 18, the length may be 0.5 to 8. high is kept from falling below
    // low because std::clamp requires that.
    low = std::max(0.0, endLow - start);
    high = std::max(low, endHigh - start);
}

// Narrows a typed end to what all the sizeable candidates allow together, before any command is
// made. Returns true when the value was changed. invalid is set when the ranges have nothing in
// common; fields other than the end are left alone.
bool MEventInfoController::constrainValue(int32_t tag, const std::vector<Selected>& candidates, bool& invalid,
                                          MEvent* reference, const MContext* referenceContext)
{
    UValue* value = findValue(kEnd);
    if (tag != kEnd || !value)
        return false;
    auto* end = static_cast<TTimeValue*>(value);
    const bool relative = reference && referenceContext;
    // With no candidate to limit it, the range stays infinite and the typed end is kept.
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    for (const Selected& candidate : candidates) {
        MEvent* event = candidate.event;
        // The same events makeCommand skips for the end, so they must not narrow the range for the
        // others.
        if (!event || event->hasFlag(MEvent::kSizeLocked) || event->isPointEvent())
            continue;
        double startLow = 0.0;
        double startHigh = 0.0;
        double endLow = 0.0;
        double endHigh = 0.0;
        event->getSizeLimits(candidate.context, 1, startLow, startHigh, endLow, endHigh);
        // In relative mode the value is the reference's end: each event's range moves by the
        // distance between its end and the reference's.
        const double shift = relative ? candidate.context.getAbsoluteEnd(event) -
                                            referenceContext->getAbsoluteEnd(reference)
                                      : 0.0;
        low = std::max(low, endLow - shift);
        high = std::min(high, endHigh - shift);
    }
    // This test also ensures the order of limits that std::clamp needs below.
    if (low > high) {
        invalid = true;
        return false;
    }
    const double typed = end->getSeconds();
    const double clamped = std::clamp(typed, low, high);
    // An exact comparison is enough, as std::clamp returns the typed number unchanged when it lies
    // inside.
    if (clamped == typed)
        return false;
    end->setSeconds(clamped, false);
    return true;
}

void MEventInfoController::onChanged(CmObject* changedObject, int32_t message)
{
    // Comes before the search for a subject, since notepad text has to be kept even without a
    // context.
    if (isNotepadValue(changedObject)) {
        MEventController::onChanged(changedObject, message);
        return;
    }
    MEvent* event = nullptr;
    const MContext* context = nullptr;
    if (!takeSubject(event, context) || !changedObject)
        return;
    if (changedObject == event->getRoot()) {
        refreshField(kAllFields, event, *context);
        return;
    }
    // The player may be null, but changedObject is not at this point, so a missing player cannot
    // match.
    if (changedObject == transposePlayer_) {
        refreshField(kTranspose, event, *context);
        return;
    }
    for (UValue* value : values_) {
        if (value == changedObject) {
            // Returns right after the edit, so the loop does not go on over values_ once other
            // code has run.
            applyChange(value->getTag());
            return;
        }
    }
}

// Applies the value of one field to the event or the selection. It narrows the value, collects one
// command per event in a macro, adds the follow-up work and commits it all under one title. If one
// event reports invalid, nothing is committed. The field is refreshed in either case.
void MEventInfoController::applyChange(int32_t tag)
{
    MEvent* first = nullptr;
    const MContext* firstContext = nullptr;
    if (!takeSubject(first, firstContext))
        return;
    // Copies: the refresh at the end must not depend on the selection surviving the action.
    IPtr<MEvent> subject(first);
    const MContext subjectContext = *firstContext;

    std::vector<Selected> candidates;
    if (isMultiEvent())
        candidates = selection_;
    else
        candidates.push_back(Selected{first, *firstContext});
    // For a single event or with the modifier held, the typed value applies to every event;
    // otherwise it applies to the first and the others keep their distance. Ends at 10 and 14,
    // typed to 11, become 11 and 11 or 11 and 15.
    const bool absolute = !isMultiEvent() || sameValueHeld();

    bool invalid = false;
    if (isMultiEvent()) {
        constrainValue(tag, candidates, invalid, absolute ? nullptr : first, absolute ? nullptr : firstContext);
        if (invalid) {
            // Puts the event's real value back in place of the refused one.
            refreshField(tag, subject.get(), subjectContext);
            return;
        }
    }
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand());
    // Moved or sized events trim what they then overlap, one removal per context after every
    // change, when the context's edit methods ask for it.
    const bool placesEvents = tag == kStart || tag == kEnd || tag == kLength;
    std::vector<std::pair<MEvent*, IPtr<MRemoveOverlapsPostCommand>>> overlapRemovals;
    std::vector<IPtr<MAutomationMoveData>> automationMoves;
    for (Selected& candidate : candidates) {
        MCommand* command = makeCommand(tag, candidate.event, candidate.context, invalid,
                                        absolute ? nullptr : first, absolute ? nullptr : firstContext);
        if (invalid) {
            // The macro has not taken this command yet, so it is released here; those already
            // added go with the macro, uncommitted.
            if (command)
                command->release();
            break;
        }
        if (!command)
            continue;
        macro->addCommand(command);
        // The start field can also give a size command, which leaves the automation where it is,
        // so the type is tested before the cast.
        if (tag == kStart && command->isTypeOf("MMoveInsideCommand"))
            recordAutomationMove(automationMoves, candidate.event, candidate.context,
                                 static_cast<MMoveInsideCommand*>(command)->getStart());
        MEditMethods* methods = candidate.context.getEditMethods();
        if (!placesEvents || candidate.event->isPointEvent() || !methods || !methods->deleteOverlapsEnabled())
            continue;
        MEvent* container = candidate.context.getContainer();
        // Events of the same container share one removal, so the first creates the entry and later
        // ones join it.
        auto removal = std::find_if(overlapRemovals.begin(), overlapRemovals.end(),
                                    [&](const auto& entry) { return entry.first == container; });
        if (removal == overlapRemovals.end())
            overlapRemovals.emplace_back(container, IPtr<MRemoveOverlapsPostCommand>::adopt(
                                                        new MRemoveOverlapsPostCommand(candidate.context, candidate.event)));
        else
            removal->second->addPlacedEvent(candidate.event);
    }
    if (!invalid)
        for (auto& entry : overlapRemovals) {
            // The macro takes over a reference, while the list gives up its own when it goes out
            // of scope; without this one the command would be released twice.
            entry.second->addRef();
            macro->addCommand(entry.second.get());
        }
    if (!invalid && !macro->isEmpty()) {
        const FString title = getActionTitle(tag);
        MCommandPreparer preparer(subject->getRoot(), macro.get());
        // Added before the commit, so the automation moves belong to the same action as the
        // events.
        for (const IPtr<MAutomationMoveData>& move : automationMoves)
            move->addMoveTo(preparer);
        preparer.commit(title.text16());
    }
    // Also needed after a refused or skipped edit, as the field would otherwise keep showing a
    // number the event does not have.
    refreshField(tag, subject.get(), subjectContext);
    locateField(tag);
}

void MEventInfoController::locateField(int32_t tag)
{
    // A start leads to the selection's start, an end or length to its end; other fields leave the
    // transport alone.
    const char* command = tag == kStart ? "Locate Selection" : (tag == kEnd || tag == kLength ? "Locate Selection End" : nullptr);
    TGTransport* transport = TGTransport::instance();
    GCommandManager* manager = GCommandManager::instance();
    if (!command || !transport || !transport->isLocateAllowed() || !manager)
        return;
    manager->getPlugCommands()->executeCommand(TransportCommands::kCategory, command);
}

// The "invalid" message reloads the fields from the subject; it counts as handled even when there
// is none.
int64_t MEventInfoController::notify(FMessage* message)
{
    if (message && message->isId("invalid")) {
        MEvent* event = nullptr;
        const MContext* context = nullptr;
        if (takeSubject(event, context))
            refreshField(kAllFields, event, *context);
        return 1;
    }
    return MEventController::notify(message);
}

// Steps a field by count, whose sign gives the direction. For mute and lock only the sign matters,
// as -3 simply switches them off, while a transposition of 5 stepped by -3 becomes 2. Name and
// root key do not step.
void MEventInfoController::stepValue(UValue* value, int32_t count)
{
    if (!value || count == 0)
        return;
    switch (value->getTag()) {
    case kMuted:
        value->setInt(count > 0 ? 1 : 0, true);
        return;
    case kLocked:
        value->setInt(count > 0 ? MLockValue::kAllLocks : 0, true);
        return;
    case kTranspose:
        value->setInt(value->getInt() + count, true);
        return;
    case kStart:
    case kEnd:
    case kLength:
    case kOffset:
        // Times step one unit at a time, because the value itself decides how far an increment
        // goes from where it stands.
        for (int32_t i = 0; i < std::abs(count); ++i)
            count > 0 ? value->increment() : value->decrement();
        return;
    default:
        return;
    }
}

UView* MEventInfoController::createView(const char*)
{
    // The view is built from the stored view name, not from the argument; with no name set there
    // is no view.
    UIWizard* wizard = viewName_.isEmpty() ? nullptr : UIWizard::getGlobal();
    return wizard ? wizard->createView(viewName_.text8(), asController()) : nullptr;
}

bool MEventInfoController::sameValueHeld()
{
    GEditModifierPool* pool = GEditModifierPool::instance();
    GEditModifiers* category = pool ? pool->findCategory(ConstString(modifierCategory())) : nullptr;
    if (!category)
        return false;
    UController* controller = UController::instance();
    const uint32_t held = controller ? controller->getModifiers() : 0;
    // The held modifiers must match exactly, so an additional key turns the edit back into a
    // relative one. So does a missing category.
    return held == category->getModifier(ConstString(sameValueAction()));
}

bool MEventInfoController::registerEditModifier()
{
    GEditModifierPool* pool = GEditModifierPool::instance();
    if (!pool)
        return false;
    // An existing category is kept and counts as success, so calling this again neither adds a
    // second one nor resets its assigned key.
    if (pool->findCategory(ConstString(modifierCategory())))
        return true;
    auto* category = new GEditModifiers(ConstString(modifierCategory()));
    category->addAction(ConstString(sameValueAction()), UModifier::kCtrl);
    return pool->addCategory(category);
}

} // namespace vorn
