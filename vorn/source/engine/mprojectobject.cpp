// MProjectObject: the outside face of an event, its attribute keys and its undoable setters.
#include "engine/mprojectobject.h"

#include "collect/fattributevalue.h"
#include "engine/icolorprovider.h"
#include "engine/maccessor.h"
#include "engine/mattributecommands.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meditcontext.h"
#include "engine/mevent.h"
#include "engine/mgroupevent.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mroot.h"
#include "engine/msizecommands.h"
#include "engine/mvirtualgroup.h"
#include "engine/pprojectedit.h"

#include <cmath>
#include <cstring>

namespace vorn {

// Gives an event an interface for callers outside the engine: reads go to the event, with times
// converted to absolute seconds by the caller's context, and writes are checked before they reach
// it. Most setters pass through change(), which refuses a vetoed edit, then either alters the
// event directly or hands a command to the project edit. Time setters go through changePosition()
// first, which converts the seconds and rejects values that are not finite. Attributes and
// selection are set without a command. The face shares the event's reference count.
const FUID& IProjectObject::iid()
{
    static const FUID id = FUID::fromInts(0x7A6F999F, 0xBDBC4BCC, 0xAC403DAB, 0xACE8A171);
    return id;
}

const FUID& IProjectObject2::iid()
{
    static const FUID id = FUID::fromInts(0x744BD8D2, 0x50424DB1, 0xB182EE91, 0x03928774);
    return id;
}

namespace {

MContext* contextOf(FUnknown* ctx) { return programObject<MContext>(ctx, "MContext"); }
// Reading a time needs just an MContext, but the command route needs an MEditContext, whose list
// node the commands work on. Callers check both helpers for null.
MEditContext* editContextOf(FUnknown* ctx) { return programObject<MEditContext>(ctx, "MEditContext"); }

// The content node's pending bits as the face reports them.
int32_t changeFlagsOf(uint32_t pending)
{
    // Each pending bit is mapped separately, so the reported values do not depend on the node's
    // own constants: a changed name together with a modification gives 0x1 | 0x10 = 0x11.
    return ((pending & MDataNode::kNameChanged) ? 0x1 : 0) | ((pending & MDataNode::kInvalidated) ? 0x2 : 0) |
           ((pending & MDataNode::kEventsAddedOrRemoved) ? 0x4 : 0) | ((pending & MDataNode::kChanged) ? 0x8 : 0) |
           ((pending & MDataNode::kModified) ? 0x10 : 0);
}

// Marks the node changed for the event and announces it.
void announceChange(MDataNode* node, MEvent* event)
{
    node->childChanged(event, false);
    node->changed(kMsgChanged);
}

} // namespace

// Interface queries and both counting methods go to the event, so a reference held on the face
// keeps the event itself alive.
tresult MProjectObject::queryInterface(const uint8_t* iid, void** obj)
{
    return event_.queryInterface(iid, obj);
}

uint32_t MProjectObject::addRef()
{
    return event_.addRef();
}

uint32_t MProjectObject::release()
{
    return event_.release();
}

uint32_t MProjectObject::attributeIdOf(const char* key)
{
    if (!key)
        return 0;
    // Four-character keys are packed with the first character in the lowest byte, then offset:
    // "abcd" packs to 0x64636261 and gives 0xBEBDBCBB. The sum wraps at 32 bits.
    if (std::strlen(key) == 4) {
        uint32_t id = 0;
        for (int32_t i = 3; i >= 0; --i)
            id = id << 8 | uint8_t(key[i]);
        return id + 0x5A5A5A5Au;
    }
    // Keys of other lengths are folded character by character: "ab" gives 5097 after 'a', then
    // 5097 * 4 + 5000 + 98 = 25486. An empty key gives 0, as null does.
    uint32_t h = 0;
    for (const char* c = key; *c; ++c)
        h = h * 4u + 5000u + uint32_t(int32_t(int8_t(*c)));
    // The cast through int8_t makes bytes above 0x7F count as negative on every platform (0xE9
    // adds -23), so an id does not depend on whether plain char is signed.
    return h;
}

// The common path of the undoable setters. Without a commanding edit the change is applied at once
// and the context is not looked at; with one, ctx must be an edit context, because the command is
// built for its list node. The command is made only after these checks, so a refused call leaves
// nothing to free.
template <class Direct, class MakeCommand>
tresult MProjectObject::change(FUnknown* ctx, FUnknown* edit, Direct direct, MakeCommand makeCommand)
{
    if (event_.vetoesExternalEdit())
        return kRefused;
    PProjectEdit* projectEdit = PProjectEdit::commandingEdit(edit);
    if (!projectEdit) {
        direct();
        return kResultOk;
    }
    MEditContext* editContext = editContextOf(ctx);
    if (!editContext)
        return kEditInvalidArgument;
    projectEdit->performCommand(makeCommand(*editContext, editContext->getListNode()));
    return kResultOk;
}

template <class ToLocal, class Apply, class MakeCommand>
tresult MProjectObject::changePosition(FUnknown* ctx, FUnknown* edit, double seconds, ToLocal toLocal, Apply apply,
                                       MakeCommand makeCommand)
{
    // Tested before the arguments, although change() tests it again, so that a vetoed event
    // answers kRefused even when the context or the value is unusable.
    if (event_.vetoesExternalEdit())
        return kRefused;
    MContext* context = contextOf(ctx);
    if (!context || !std::isfinite(seconds))
        return kEditInvalidArgument;
    // A position that is no number, or that the context's mapping takes beyond the range, would
    // sort the event to the head of its list and stop the player's walk there.
    const double local = toLocal(*context);
    if (!std::isfinite(local))
        return kEditInvalidArgument;
    // Both routes get the same converted value, so a direct change and a command put the event at
    // the same place.
    return change(
        ctx, edit, [&] { apply(local); }, [&](MEditContext&, MListNode* node) { return makeCommand(node, local); });
}

bool MProjectObject::isKind(const char* kind)
{
    return event_.isKind(kind);
}

int32_t MProjectObject::getChangeFlags()
{
    // These are the bits of the event's own content node, not of the node that holds the event. An
    // event without one reports 0.
    MListNode* node = event_.getListNode();
    return node ? changeFlagsOf(node->getPending()) : 0;
}

IProjectObject* MProjectObject::copy(int32_t mode)
{
    MEvent* made = event_.copy(mode);
    return made ? made->getProjectObject() : nullptr;
}

tresult MProjectObject::setAttribute(const char* key, const FVariant& value, bool keep)
{
    if (event_.vetoesExternalEdit())
        return kRefused;
    const uint32_t id = attributeIdOf(key);
    // Without keep the value is created transient and is left out of copies.
    const int32_t flags = keep ? 0 : FAttributeValue::kCreateTransient | FAttributeValue::kCreateNotCopied;
    FAttributeList& list = event_.attributes_;
    // The ownership bit is masked off so that an owned string or object is recognised by its plain
    // type. Unsupported types are turned away before the removal below, which leaves the previous
    // value in place.
    const uint16_t type = value.getType() & ~FVariant::kOwner;
    if (type != FVariant::kInteger && type != FVariant::kFloat && type != FVariant::kString8 &&
        type != FVariant::kString16 && type != FVariant::kObject)
        return kEditNotImplemented;
    // A value set before keeps its flags in the list: it goes first, so that keep decides.
    list.removeByID(id);
    switch (type) {
    case FVariant::kInteger:
        list.setIntByID(id, value.getInt(), flags);
        break;
    case FVariant::kFloat:
        list.setFloatByID(id, value.getFloat(), flags);
        break;
    case FVariant::kString8:
        list.setString8ByID(id, value.getString8(), true, flags);
        break;
    case FVariant::kString16:
        list.setString16ByID(id, value.getString16(), true, flags);
        break;
    case FVariant::kObject:
        // An object of the program's own class tree is stored as such with a reference added; any
        // other interface, and null, goes through setInterfaceByID().
        if (CmObject* object = value.getObject() ? toCmObject(value.getObject()) : nullptr)
            list.setObjectByID(id, object, FAttributeList::kAddReference, flags);
        else
            list.setInterfaceByID(id, value.getObject(), flags);
        break;
    }
    return kResultOk;
}

tresult MProjectObject::getAttribute(const char* key, FVariant& value)
{
    // The key is passed on as text, whereas setAttribute() and removeAttribute() turn it into an
    // id first.
    return event_.getAttribute(key, value);
}

tresult MProjectObject::hasAttribute(const char* key)
{
    return event_.hasAttribute(key);
}

// The edit argument is ignored, so no command is made. kRefused has two meanings: the event vetoes
// the edit, or the event reports that it removed nothing.
tresult MProjectObject::removeAttribute(const char* key, FUnknown*)
{
    if (event_.vetoesExternalEdit())
        return kRefused;
    return event_.removeAttribute(attributeIdOf(key)) ? kResultOk : kRefused;
}

FString MProjectObject::getName()
{
    return event_.getName();
}

tresult MProjectObject::setName(FUnknown* ctx, const char16_t* name, FUnknown* edit)
{
    // Null becomes the empty name. The text is built once and used by whichever route change()
    // takes.
    const FString text(name ? name : u"");
    return change(
        ctx, edit, [&] { event_.setName(text); },
        [&](MEditContext&, MListNode* node) { return new MRenameCommand(&event_, text, node); });
}

bool MProjectObject::isSelected()
{
    return event_.isSelected();
}

// Selection is set directly: there is no veto test, and the edit argument is ignored. An unchanged
// state returns early, so nothing is announced and the group is not touched.
tresult MProjectObject::setSelected(FUnknown* ctx, bool selected, FUnknown*)
{
    if (selected == event_.isSelected())
        return kResultOk;
    event_.setSelected(selected);
    MDataNode* node = event_.getParentNode();
    // An event with no parent node is announced through the edit context's node. With neither, the
    // selection is still set but nobody is told, and the group step is skipped.
    if (!node)
        if (MEditContext* editContext = editContextOf(ctx))
            node = editContext->getListNode();
    if (!node)
        return kResultOk;
    announceChange(node, &event_);
    MRoot* root = node->getRoot();
    // The virtual group follows its member's state. It is called with a null context, so its
    // change can only be announced through its own parent node.
    if (event_.isGrouped() && root)
        if (MVirtualGroupEvent* group = root->findVirtualGroup(&event_))
            static_cast<MEvent*>(group)->getProjectObject()->setSelected(nullptr, selected, nullptr);
    return kResultOk;
}

bool MProjectObject::isMuted()
{
    return event_.isMuted();
}

tresult MProjectObject::setMuted(FUnknown* ctx, bool muted, FUnknown* edit)
{
    return change(
        ctx, edit, [&] { event_.setMuted(muted); },
        [&](MEditContext&, MListNode* node) { return new MMuteCommand(&event_, node, muted); });
}

int32_t MProjectObject::getPriority()
{
    return event_.getPriority();
}

tresult MProjectObject::setPriority(FUnknown* ctx, int32_t priority, FUnknown* edit)
{
    return change(
        ctx, edit, [&] { event_.setPriority(priority); },
        [&](MEditContext&, MListNode* node) { return new MPriorityCommand(&event_, node, priority); });
}

int32_t MProjectObject::getVertical()
{
    return event_.getVertical();
}

tresult MProjectObject::setVertical(FUnknown* ctx, int32_t vertical, FUnknown* edit)
{
    return change(
        ctx, edit, [&] { event_.setVertical(vertical); },
        [&](MEditContext&, MListNode* node) { return new MVerticalCommand(&event_, node, vertical); });
}

// A missing context is answered with -1.0, as in the other time getters.
double MProjectObject::getStart(FUnknown* ctx)
{
    MContext* context = contextOf(ctx);
    return context ? context->getAbsoluteStart(&event_) : -1.0;
}

tresult MProjectObject::setStart(FUnknown* ctx, double seconds, FUnknown* edit)
{
    return changePosition(
        ctx, edit, seconds, [&](MContext& context) { return context.absoluteToLocal(seconds); },
        [&](double local) { event_.setStart(local); },
        [&](MListNode* node, double local) {
            // The move command takes a whole position, so the current priority and vertical are
            // passed along to change the start alone.
            return new MMoveInsideCommand(&event_, node, local, event_.getPriority(), event_.getVertical());
        });
}

double MProjectObject::getLength(FUnknown* ctx)
{
    MContext* context = contextOf(ctx);
    return context ? context->getAbsoluteLength(&event_) : -1.0;
}

tresult MProjectObject::setLength(FUnknown* ctx, double seconds, FUnknown* edit)
{
    // The conversion is given the event as well as the seconds, since a length is mapped for this
    // event and not as a bare position.
    return changePosition(
        ctx, edit, seconds, [&](MContext& context) { return context.absoluteToEventLength(&event_, seconds); },
        [&](double local) { event_.setLength(local); },
        [&](MListNode* node, double local) { return new MLengthCommand(&event_, node, local); });
}

double MProjectObject::getEnd(FUnknown* ctx)
{
    MContext* context = contextOf(ctx);
    return context ? context->getAbsoluteEnd(&event_) : -1.0;
}

// Moves the end by changing the length and leaves the start alone: with a start at 12 s, an end of
// 15 s becomes a length of 3 s. Without a context it gives the same answers as setLength(), the
// veto first.
tresult MProjectObject::setEnd(FUnknown* ctx, double seconds, FUnknown* edit)
{
    MContext* context = contextOf(ctx);
    return context ? setLength(ctx, seconds - context->getAbsoluteStart(&event_), edit)
                   : (event_.vetoesExternalEdit() ? kRefused : kEditInvalidArgument);
}

double MProjectObject::getOffset(FUnknown* ctx)
{
    MContext* context = contextOf(ctx);
    return context ? context->getAbsoluteOffset(&event_) : -1.0;
}

tresult MProjectObject::setOffset(FUnknown* ctx, double seconds, FUnknown* edit)
{
    return changePosition(
        ctx, edit, seconds, [&](MContext& context) { return context.absoluteOffsetToLocal(&event_, seconds); },
        [&](double local) { event_.setOffset(local); },
        [&](MListNode* node, double local) { return new MOffsetCommand(&event_, node, local); });
}

// The accessor is not released here, because the iterator handed out is the accessor's own. Null
// when the event offers no accessor.
IProjectIterator* MProjectObject::newIterator()
{
    MAccessor* accessor = event_.newAccessor(MAccessor::kRead);
    return accessor ? accessor->getProjectIterator() : nullptr;
}

// Answers the first owner of the node that holds the event, or null when there is no node or
// owner. The reference added here belongs to the caller, who must release it.
IProjectObject* MProjectObject::getParent()
{
    MDataNode* node = event_.getParentNode();
    MEvent* owner = node && node->countOwners() > 0 ? node->getOwner(0) : nullptr;
    if (!owner)
        return nullptr;
    owner->addRef();
    return owner->getProjectObject();
}

namespace {

// A bare pointer without a reference: the provider must stay alive until another one, or null, is
// set.
IColorProvider* gColorProvider = nullptr;

} // namespace

void setColorProvider(IColorProvider* provider)
{
    gColorProvider = provider;
}

IColorProvider* getColorProvider()
{
    return gColorProvider;
}

// An installed provider decides alone: when it gives no colour the answer is kRefused, and the
// event's own colour is not tried.
tresult MProjectObject::getColor(FUnknown* ctx, int32_t& color)
{
    if (IColorProvider* provider = getColorProvider())
        return provider->getColor(color, &event_, editContextOf(ctx)) ? kResultOk : kRefused;
    return event_.getColorValue(color) ? kResultOk : kRefused;
}

// The provider is not consulted when setting. The direct route announces the change itself if ctx
// is an edit context with a list node; otherwise the colour is set without an announcement.
tresult MProjectObject::setColor(FUnknown* ctx, int32_t color, FUnknown* edit)
{
    return change(
        ctx, edit,
        [&] {
            event_.setColorValue(color);
            if (MEditContext* editContext = editContextOf(ctx); editContext && editContext->getListNode())
                announceChange(editContext->getListNode(), &event_);
        },
        [&](MEditContext&, MListNode* node) { return MColorCommand::withColor(&event_, uint32_t(color), node); });
}

// The sense differs by number: for 0 to 2 true means a lock is on, for 4 to 7 it means the
// operation is allowed. State 3 is asked of the root and is false without one, as is any unknown
// number.
bool MProjectObject::getState(int32_t which)
{
    switch (which) {
    case 0:
        return event_.isLocked();
    case 1:
        return event_.hasFlag(MEvent::kPositionLocked);
    case 2:
        return event_.hasFlag(MEvent::kSizeLocked);
    case 3: {
        MRoot* root = event_.getRoot();
        return root && root->isDragUnderWay();
    }
    case 4:
        return event_.canResize();
    case 5:
        return event_.canDelete();
    case 6:
        return event_.canMute();
    case 7:
        return event_.canRangeEdit();
    case 8:
        return event_.isRecording();
    default:
        return false;
    }
}

} // namespace vorn
