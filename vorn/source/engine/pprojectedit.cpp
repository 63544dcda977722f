// PProjectEdit, PProjectEditInfo and VudCommand, with the class-identifier records that let a
// component create the edit objects.
#include "engine/pprojectedit.h"

#include "automation/mautomationnode.h"
#include "automation/mautomationtrack.h"
#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "engine/mcommandpreparer.h"
#include "engine/mdatanode.h"
#include "engine/mcontext.h"
#include "engine/meditmethods.h"
#include "engine/mevent.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mroot.h"
#include "engine/mtrackactions.h"
#include "engine/mtrackcommands.h"
#include "engine/mtrackevent.h"
#include "engine/mtransfermatrix.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempocommands.h"
#include "tempobeat/mtempotrackevent.h"

#include <cmath>
#include <cstring>

namespace vorn {

const FUID& IProjectEdit::iid()
{
    static const FUID id = FUID::fromInts(0x3F322518, 0x90F4462A, 0xB9E9535C, 0x454C265E);
    return id;
}

const FUID& IProjectEdit2::iid()
{
    static const FUID id = FUID::fromInts(0x7199C83A, 0x68C940BF, 0x9F142DCD, 0xFF1A1CB3);
    return id;
}

const FUID& IProjectEditInfo::iid()
{
    static const FUID id = FUID::fromInts(0x7C718034, 0x44E643C7, 0x8BE782E5, 0xAC8F2F9E);
    return id;
}

const FUID& IProjectEditHook::iid()
{
    static const FUID id = FUID::fromInts(0xEDC5AF8F, 0xAABD46E8, 0xB86839CF, 0xE14CAB1F);
    return id;
}

const FUID& PProjectEdit::editClassId() { return IProjectEdit::iid(); }
const FUID& PProjectEdit::edit2ClassId() { return IProjectEdit2::iid(); }
const FUID& PProjectEdit::infoClassId() { return IProjectEditInfo::iid(); }

namespace {

// A range whose start, length and end are finite numbers: time edits outside that would move
// events to places no file can store.
bool isFiniteRange(double start, double length)
{
    return std::isfinite(start) && std::isfinite(length) && std::isfinite(start + length);
}

FUnknown* createEdit() { return static_cast<IProjectEdit2*>(new PProjectEdit); }
FUnknown* createEditInfo() { return static_cast<IProjectEditInfo*>(new PProjectEditInfo); }

// The class identifiers are the interface identifiers; the records have no name and no base.
MetaClass editClass(nullptr, &createEdit, IProjectEdit::iid().data(), nullptr);
MetaClass edit2Class(nullptr, &createEdit, IProjectEdit2::iid().data(), nullptr);
MetaClass editInfoClass(nullptr, &createEditInfo, IProjectEditInfo::iid().data(), nullptr);

MRoot* rootOf(FUnknown* unknown) { return programObject<MRoot>(unknown, "MRoot"); }
MContext* contextOf(FUnknown* unknown) { return programObject<MContext>(unknown, "MContext"); }
MEvent* eventOf(FUnknown* unknown) { return programObject<MEvent>(unknown, "MEvent"); }

bool isTrackList(const MListNode* node) { return node && node->isTypeOf("MTrackList", true); }
bool isAutomationNode(const MDataNode* node) { return node && node->isTypeOf("MAutomationNode", true); }

// Whether the track list may take the track: an automation node only a lane of its own track
// (one its device automation plays, or while it has none one that no device's automation
// plays), any other track list no lane.
bool takesTrack(const MListNode* node, const MEvent* track)
{
    const bool lane = track->isTypeOf("MAutomationTrackEvent", true);
    if (!isAutomationNode(node))
        return !lane;
    if (!lane)
        return false;
    const MTrack* player = static_cast<const MAutomationTrackEvent*>(track)->getTrack();
    const MAutomationTrack* device = static_cast<const MAutomationNode*>(node)->getDeviceAutomation();
    return device ? player == device : !(player && player->isTypeOf("MAutomationTrack"));
}

// Whether the track may move into the list: a lane only within its own automation node, and no
// other track into an automation node.
bool movesTo(const MEvent* track, const MListNode* node)
{
    const MDataNode* holder = track->getParentNode();
    return !(isAutomationNode(holder) || isAutomationNode(node)) || holder == node;
}

// The main macro of a preparer run, with its post macro appended (the preparer does that as it
// goes), handed over with one reference for the caller. The post commands must be in the macro
// before it is performed: appended later they would never run in the modes that perform at once.
template <class Prepare>
MMacroCommand* prepareMacro(MRoot* root, Prepare prepare)
{
    MMacroCommand* macro = nullptr;
    {
        MCommandPreparer preparer(root, nullptr, false);
        prepare(preparer);
        macro = preparer.getMacroCommand();
        macro->addRef();
    }
    return macro;
}

} // namespace

MetaClass PProjectEdit::metaClass("PProjectEdit", nullptr, nullptr, &CmObject::metaClass);
MetaClass PProjectEditInfo::metaClass("PProjectEditInfo", nullptr, nullptr, &CmObject::metaClass);

PProjectEdit::~PProjectEdit()
{
    if (macro_)
        macro_->release();
}

tresult PProjectEdit::queryInterface(const uint8_t* iid, void** obj)
{
    if (IProjectEdit::iid().equals(iid) || IProjectEdit2::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IProjectEdit2*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

MMacroCommand* PProjectEdit::getMacroCommand(bool create)
{
    if (!macro_ && create) {
        macro_ = mode_ == kPerformAndRecord ? new MMacroCommand(kActionDone) : new MMacroCommand;
        macroMode_ = mode_;
    }
    return macro_;
}

PProjectEdit* PProjectEdit::commandingEdit(FUnknown* edit)
{
    PProjectEdit* projectEdit = programObject<PProjectEdit>(edit, "PProjectEdit");
    return projectEdit && projectEdit->getMode() != kPerformWithoutUndo ? projectEdit : nullptr;
}

void PProjectEdit::performCommand(MCommand* command)
{
    if (!command)
        return;
    if (mode_ == kCollect) {
        getMacroCommand(true)->addCommand(command);
        return;
    }
    // A failure shows in the command's own state.
    const bool done = command->execute();
    // The commit records the pending macro as done, which marks every command in it done: the
    // undo of a command that failed, or of one that found nothing to change, would then revert
    // what never happened. A macro that ends empty holds nothing to revert and is kept.
    const bool kept = done && (command->getState() != kActionEmpty || command->isTypeOf("MMacroCommand", true));
    if (mode_ == kPerformAndRecord && kept)
        getMacroCommand(true)->addCommand(command);
    else
        command->release();
}

tresult PProjectEdit::setMode(int32_t mode)
{
    if (mode == mode_)
        return kEditOk;
    if (mode < kCollect || mode > kPerformWithoutUndo)
        return kEditInvalidArgument;
    if (macro_ && mode != kPerformWithoutUndo && mode != macroMode_)
        return kEditInvalidArgument;
    mode_ = mode;
    return kEditOk;
}

tresult PProjectEdit::commit(FUnknown* root, const char16_t* title)
{
    if (!macro_)
        return kEditOk;
    MRoot* project = rootOf(root);
    if (!project)
        return kEditInvalidArgument;
    MMacroCommand* macro = macro_;
    macro_ = nullptr;
    if (mode_ == kCollect)
        macro->executeAsAction(title, project);
    else if (mode_ == kPerformAndRecord)
        macro->recordInNewAction(title, project);
    macro->release();
    return kEditOk;
}

tresult PProjectEdit::insertEvent(FUnknown* context, FUnknown* event)
{
    MContext* ctx = contextOf(context);
    MEvent* item = eventOf(event);
    // A project root, an event that lives in a node already, or one inserted into its own content,
    // can never be inserted: the first and last would make the tree a ring, the other would stand
    // in two lists.
    if (!ctx || !item || !ctx->getListNode() || item->isTypeOf("MRoot", true) || item->getParentNode() ||
        item->holdsNode(ctx->getListNode()))
        return kEditInvalidArgument;
    MCommand* command = nullptr;
    if (item->isTypeOf("MTrackEvent", true)) {
        if (!isTrackList(ctx->getListNode()) || !takesTrack(ctx->getListNode(), item))
            return kEditInvalidArgument;
        command = new MInsertTrackCommand(item, ctx->getListNode(), -1);
    } else {
        MEditMethods* methods = ctx->getEditMethods();
        if (!methods || !methods->acceptsObject(item, ctx) || !methods->prepareInsert(*ctx, item))
            return kEditInvalidArgument;
        command = new MInsertCommand(item, ctx->getListNode());
    }
    // The command owns the event while it is outside the tree; the caller keeps its reference.
    item->addRef();
    performCommand(command);
    return kEditOk;
}

tresult PProjectEdit::removeEvent(FUnknown* context, FUnknown* event)
{
    MContext* ctx = contextOf(context);
    MEvent* item = eventOf(event);
    if (!ctx || !item || !ctx->getListNode())
        return kEditInvalidArgument;
    if (item->isTypeOf("MTrackEvent", true)) {
        if (!isTrackList(ctx->getListNode()))
            return kEditInvalidArgument;
        performCommand(new MRemoveTrackCommand(item, ctx->getListNode()));
        return kEditOk;
    }
    performCommand(new MRemoveCommand(item, ctx->getListNode()));
    return kEditOk;
}

tresult PProjectEdit::moveEvent(FUnknown* from, FUnknown* to, FUnknown* event)
{
    MContext* source = contextOf(from);
    MContext* target = contextOf(to);
    MEvent* item = eventOf(event);
    MRoot* root = source ? rootOf(source->getRoot()) : nullptr;
    if (!source || !target || !item || !root || !target->getListNode() || item->holdsNode(target->getListNode()))
        return kEditInvalidArgument;
    // A track moves only into a track list, any other event only into a list that is none.
    const bool track = item->isTypeOf("MTrackEvent", true);
    if (track != isTrackList(target->getListNode()))
        return kEditInvalidArgument;
    if (track) {
        // The track must be in the source's list: one held elsewhere, or by no list, is not moved.
        if (item->getParentNode() != source->getListNode() || !movesTo(item, target->getListNode()))
            return kEditInvalidArgument;
        // The track command keeps the place the track leaves, so that its undo puts it back there.
        performCommand(new MMoveTrackCommand(item, target->getListNode(), -1));
        return kEditOk;
    }
    performCommand(prepareMacro(root, [&](MCommandPreparer& preparer) {
        preparer.moveEvent(item, *source, *target, item->getStart(), 0);
    }));
    return kEditOk;
}

tresult PProjectEdit::moveTrack(FUnknown* context, FUnknown* track, int32_t index)
{
    MContext* ctx = contextOf(context);
    MEvent* item = programObject<MEvent>(track, "MTrackEvent");
    if (!ctx || !item || !isTrackList(ctx->getListNode()))
        return kEditInvalidArgument;
    if (!movesTo(item, ctx->getListNode()) || item->holdsNode(ctx->getListNode()))
        return kEditInvalidArgument;
    performCommand(new MMoveTrackCommand(item, ctx->getListNode(), index));
    return kEditOk;
}

tresult PProjectEdit::createTransferMatrix(FUnknown* root, double start, double end, FUnknown** matrix)
{
    MRoot* project = rootOf(root);
    if (!project || !matrix || !isFiniteRange(start, end - start))
        return kEditInvalidArgument;
    MTransferMatrix* made = project->copyRange(start, end, 0, 0);
    if (!made)
        return kEditFailed;
    // The caller takes over the matrix's reference.
    *matrix = static_cast<CmObject*>(made);
    return kEditOk;
}

tresult PProjectEdit::applyTransferMatrix(FUnknown* root, FUnknown* matrix, double position, int32_t flags)
{
    MRoot* project = rootOf(root);
    auto* transfer = programObject<MTransferMatrix>(matrix, "MTransferMatrix");
    if (!project || !transfer || !std::isfinite(position))
        return kEditInvalidArgument;
    // The interface's flag bits and the root's paste flags they stand for; higher bits go.
    static constexpr int32_t kFlagMap[][2] = {{0x1, 0x1},   {0x2, 0x10},   {0x4, 0x80},
                                              {0x8, 0x100}, {0x10, 0x800}, {0x20, 0x1000}};
    int32_t pasteFlags = 0;
    for (const auto& [bit, rootBit] : kFlagMap)
        if (flags & bit)
            pasteFlags |= rootBit;
    auto* macro = new MMacroCommand;
    project->insertTransferMatrix(macro, transfer, position, pasteFlags, 2);
    performCommand(macro);
    return kEditOk;
}

tresult PProjectEdit::insertTime(FUnknown* root, double position, double length)
{
    MRoot* project = rootOf(root);
    if (!project || !isFiniteRange(position, length))
        return kEditInvalidArgument;
    performCommand(prepareMacro(project, [&](MCommandPreparer& preparer) {
        MInsertTimeAction action(preparer, position, length, false, false);
        MTempoTrackEvent* tempo = project->getTempoTrackEvent();
        auto* tempoEvent = static_cast<MTrackEvent*>(tempo);
        if (!tempo || !tempoEvent->getParentNode() || tempoEvent->isLocked()) {
            action.runOver(project);
            return;
        }
        // The tempo track is one of the tracks walked: it takes the range's ticks at the tempo in
        // force at its start, as the musical content does, so content counting in seconds moves
        // by the time those ticks last once in; the map before may change tempo within the range.
        const double start = tempo->secondsToTicks(position);
        const double ticks = tempo->secondsToTicks(position + length) - start;
        MInsertTimeAction linear(preparer, position, MTempoTrackEditMethods::insertedSeconds(*tempo, start, ticks),
                                 false, false);
        const MEvent* signature = project->getSignatureTrackEvent();
        const MCountingInTicksFilter inTicks(true, tempoEvent, signature);
        const MCountingInTicksFilter inSeconds(false, tempoEvent, signature);
        action.setFilter(&inTicks);
        linear.setFilter(&inSeconds);
        action.runOver(project);
        linear.runOver(project);
    }));
    return kEditOk;
}

tresult PProjectEdit::deleteTime(FUnknown* root, double start, double end, bool closeGap)
{
    MRoot* project = rootOf(root);
    if (!project || !isFiniteRange(start, end - start))
        return kEditInvalidArgument;
    performCommand(prepareMacro(project, [&](MCommandPreparer& preparer) {
        if (closeGap) {
            MDeleteTimeAction action(preparer, start, end - start, false, false);
            action.runOver(project);
        } else {
            MDeleteRangeAction action(preparer, start, end - start, false, false);
            action.runOver(project);
        }
    }));
    return kEditOk;
}

tresult PProjectEdit::performExternalCommand(IExternalEditCommand* command)
{
    performCommand(new VudCommand(command));
    return kEditOk;
}

tresult PProjectEditInfo::queryInterface(const uint8_t* iid, void** obj)
{
    if (IProjectEditInfo::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IProjectEditInfo*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

tresult PProjectEditInfo::getInfo(const char* key, FVariant* value)
{
    if (!key || !value || std::strcmp(key, "automation-follows-events") != 0)
        return kEditInvalidArgument;
    value->empty();
    value->setInt(MEditMethods::automationFollowsEvents() ? 1 : 0);
    return kEditOk;
}

VudCommand::VudCommand(IExternalEditCommand* command) : command_(command)
{
    if (command_)
        command_->addRef();
}

VudCommand::VudCommand(const VudCommand& other) : MCommand(other), command_(other.command_)
{
    if (command_)
        command_->addRef();
}

VudCommand::~VudCommand()
{
    if (command_)
        command_->release();
}

bool VudCommand::doAction() { return command_ && command_->doCommand() == 0; }

bool VudCommand::undoAction()
{
    if (!command_)
        return false;
    command_->undoCommand();
    return true;
}

bool VudCommand::redoAction()
{
    if (!command_)
        return false;
    command_->redoCommand();
    return true;
}

void VudCommand::collectObjects(CmContainer*, CmContainer* objects) const
{
    if (!objects || !command_)
        return;
    CmArray touched;
    touched.setOwnership(CmContainer::kAddsReference);
    command_->listObjects(touched);
    for (int32_t i = 0; i < touched.count(); ++i)
        if (CmObject* object = touched.at(i); object && object->isTypeOf("MEvent", true))
            objects->add(object);
}

} // namespace vorn
