// MMacroCommand: performing, undoing and redoing a list of sub-commands as one step, the filter
// search and removal, and the compaction of cancelling inserts and removals.
#include "engine/mmacrocommand.h"

#include "base/classfactory.h"
#include "collect/cmlinkedlist.h"
#include "engine/mdatanode.h"
#include "engine/minsertcommand.h"
#include "engine/mreplacecommand.h"
#include "engine/mroot.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gwaitcursor.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/ucontroller.h"
#include "gui/menus/gactionnode.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vorn {

namespace {

// Runs a list of sub-commands, which may themselves be macros, as one undoable step. Performing
// walks the list forward and drops sub-commands that turn out empty; undoing walks it backward; a
// failure takes back what was done and empties the list. The state of each sub-command decides
// whether it takes part in a pass, so states are set along with every run. Losses, including those
// inside nested macros, raise a counter by which readers notice them. Compaction gathers inserts
// and removals across the whole tree, cancels pairs and, when a done macro ends up empty, takes it
// out of the history.
FUnknown* createMacro()
{
    return static_cast<FObject*>(new MMacroCommand());
}

MCommand* commandAt(CmIterator& it)
{
    return static_cast<MCommand*>(it.current());
}

// The removals a sub-command has counted below it; none for a command that is no macro.
uint64_t removalsBelow(const MCommand* command)
{
    // Callers read this before and after a call on a sub-command; a difference means a nested
    // macro lost commands, which the caller then counts in its own removals_ too.
    const auto* macro = dynamic_cast<const MMacroCommand*>(command);
    return macro ? macro->countRemovals() : 0;
}

// A step of this many sub-commands or more shows the wait cursor while its loop runs.
constexpr int32_t kWaitCursorCommands = 10000;

// Switches the wait cursor on for a large step while the user interface runs; it goes back to
// what it was when the optional is destroyed.
void waitForLargeStep(std::optional<GWaitCursor>& wait, int32_t count)
{
    if (count >= kWaitCursorCommands && UController::instance())
        wait.emplace();
}

} // namespace

MetaClass MMacroCommand::metaClass("MMacroCommand", &createMacro, nullptr, &MCommand::metaClass);

MMacroCommand::MMacroCommand()
{
    // The list holds one reference per sub-command: addCommand passes the caller's in, and taking
    // an element out has to pass it on or release it.
    commands_.setOwnership(CmContainer::kTakesOver);
}

MMacroCommand::MMacroCommand(int32_t state) : MMacroCommand()
{
    // The list is still empty here, so this reaches only the macro's own state.
    setState(state);
}

MCommand* MMacroCommand::getCommand(int32_t index) const
{
    return static_cast<MCommand*>(commands_.at(index));
}

void MMacroCommand::addCommand(MCommand* command)
{
    if (!command)
        return;
    // The caller has given its reference away either way, so a refused command is released here.
    if (!commands_.add(command))
        command->release();
}

MMacroCommand* MMacroCommand::takeCommandsFrom(int32_t index)
{
    // A negative index counts as 0 and takes the whole list.
    index = std::max(index, 0);
    if (index >= commands_.count())
        return nullptr;
    auto* taken = new MMacroCommand;
    // One increment covers the whole move, because readers only compare the counter for equality.
    ++removals_;
    // Taking from the tail and prepending keeps the order: with five commands and index 2, the
    // fifth, fourth and third are moved in turn and end up as third, fourth, fifth. The new macro
    // does not take on this one's state.
    while (commands_.count() > index) {
        CmObject* command = commands_.removeLast();
        if (!taken->commands_.prepend(command))
            command->release();
    }
    return taken;
}

bool MMacroCommand::doAction()
{
    std::optional<GWaitCursor> wait;
    waitForLargeStep(wait, commands_.count());
    CmDLinkedListIterator it(&commands_);
    while (!it.done()) {
        MCommand* command = commandAt(it);
        // Sub-commands already performed are passed over, so a macro can be run again after new
        // ones were appended.
        if (command->getState() != kActionNew) {
            it.next();
            continue;
        }
        const uint64_t removalsBefore = removalsBelow(command);
        const bool done = command->doAction();
        // A nested macro drops its own empty sub-commands while it runs, and that has to show in
        // this counter as well.
        if (removalsBelow(command) != removalsBefore)
            ++removals_;
        if (!done) {
            command->setState(kActionFailed);
            // The walk starts just before the failed command and goes back to the first. It undoes
            // whatever is in the done state, including a sub-command that was done before this run
            // and passed over above.
            for (it.previous(); !it.done(); it.previous()) {
                MCommand* earlier = commandAt(it);
                if (earlier->getState() == kActionDone) {
                    earlier->undoAction();
                    earlier->setState(kActionUndone);
                }
            }
            commands_.removeAll();
            ++removals_;
            MCommand::setState(kActionFailed);
            MReplaceCommand::endReplacementBatch();
            return false;
        }
        // Only a state the command left untouched becomes done; one that reported itself empty
        // keeps that state for the test below. For a nested macro the virtual setState carries
        // done down to its sub-commands.
        if (command->getState() == kActionNew)
            command->setState(kActionDone);
        if (command->getState() == kActionEmpty) {
            // The loop relies on the removal leaving the cursor on the following element, so only
            // the other branch steps on.
            commands_.removeAtIterator(it);
            ++removals_;
        } else {
            it.next();
        }
    }
    // An enclosing macro reads this state after the call and drops the emptied macro in turn. It
    // also applies to a macro that had no sub-commands at the start.
    if (commands_.isEmpty())
        MCommand::setState(kActionEmpty);
    return true;
}

bool MMacroCommand::undoAction()
{
    std::optional<GWaitCursor> wait;
    waitForLargeStep(wait, commands_.count());
    CmDLinkedListIterator it(&commands_);
    for (it.last(); !it.done(); it.previous()) {
        MCommand* command = commandAt(it);
        // The state guards the call, not the assignment: a sub-command that was not done is not
        // undone but is still marked undone. The macro's own state is not touched here.
        if (command->getState() == kActionDone)
            command->undoAction();
        command->setState(kActionUndone);
    }
    return true;
}

bool MMacroCommand::redoAction()
{
    std::optional<GWaitCursor> wait;
    waitForLargeStep(wait, commands_.count());
    CmDLinkedListIterator it(&commands_);
    for (; !it.done(); it.next()) {
        MCommand* command = commandAt(it);
        // Forward again, since a later sub-command may build on what an earlier one restores.
        if (command->getState() == kActionUndone)
            command->redoAction();
        command->setState(kActionDone);
    }
    return true;
}

void MMacroCommand::setState(int32_t state)
{
    // The base call sets just this macro; the loop spreads the state through nested macros by the
    // virtual call. doAction uses the base version where only its own state should change.
    MCommand::setState(state);
    for (CmDLinkedListIterator it(&commands_); !it.done(); it.next())
        commandAt(it)->setState(state);
}

void MMacroCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    for (CmDLinkedListIterator it(&commands_); !it.done(); it.next())
        commandAt(it)->collectObjects(nodes, objects);
}

bool MMacroCommand::isKindOf(const char* name) const
{
    // A macro counts as a kind when it is one itself or when a sub-command at any depth is.
    if (isTypeOf(name, true))
        return true;
    for (CmDLinkedListIterator it(&commands_); !it.done(); it.next())
        if (commandAt(it)->isKindOf(name))
            return true;
    return false;
}

bool MMacroCommand::collectCommandsOfKind(const char* name, CmContainer* container)
{
    if (!container)
        return false;
    if (isTypeOf(name, true))
        container->add(this);
    for (CmDLinkedListIterator it(&commands_); !it.done(); it.next())
        commandAt(it)->collectCommandsOfKind(name, container);
    // The answer reflects the container as a whole, so it is also true when the container already
    // held something before the call.
    return !container->isEmpty();
}

bool MMacroCommand::merge(IActionTarget* newer)
{
    auto* other = dynamic_cast<MMacroCommand*>(newer);
    // Equal counts let both cursors below run in step with only one end test; two empty macros
    // merge successfully.
    if (!other || !other->isTypeOf("MMacroCommand", true) || other->countCommands() != countCommands())
        return false;
    CmDLinkedListIterator mine(&commands_);
    CmDLinkedListIterator theirs(&other->commands_);
    for (; !mine.done(); mine.next(), theirs.next()) {
        if (commandAt(mine)->merge(commandAt(theirs)))
            continue;
        // Starts at the pair before the refusing one: if the third pair refuses, the second and
        // then the first are unmerged. A refusal of the first pair leaves nothing to take back.
        for (mine.previous(), theirs.previous(); !mine.done(); mine.previous(), theirs.previous())
            commandAt(mine)->unmerge(commandAt(theirs));
        return false;
    }
    return true;
}

void MMacroCommand::unmerge(IActionTarget* newer)
{
    auto* other = dynamic_cast<MMacroCommand*>(newer);
    if (!other || other->countCommands() != countCommands())
        return;
    CmDLinkedListIterator mine(&commands_);
    CmDLinkedListIterator theirs(&other->commands_);
    for (mine.last(), theirs.last(); !mine.done(); mine.previous(), theirs.previous())
        commandAt(mine)->unmerge(commandAt(theirs));
}

bool MMacroCommand::matches(CmObjectFilter* filter, int32_t mode, CmContainer* container)
{
    if (!filter)
        return false;
    // A match on the macro itself ends the search without touching the list; in mode 1 an
    // enclosing macro then moves this macro as a whole.
    if (filter->test(this))
        return true;
    CmDLinkedListIterator it(&commands_);
    while (!it.done()) {
        MCommand* command = commandAt(it);
        const uint64_t removalsBefore = removalsBelow(command);
        const bool matched = command->matches(filter, mode, container);
        if (removalsBelow(command) != removalsBefore)
            ++removals_;
        if (!matched) {
            it.next();
            continue;
        }
        if (mode == 0)
            return true;
        // Modes other than 0 and 1 walk the whole list, passing the call down, and end with false.
        if (mode != 1) {
            it.next();
            continue;
        }
        // Added before the removal below, which gives up the list's reference. Without a container
        // the command simply leaves the list.
        if (container)
            container->add(command);
        commands_.removeAtIterator(it);
        ++removals_;
    }
    // A nested macro emptied in mode 1 therefore matches for its parent, which moves it into the
    // container after its sub-commands.
    return mode == 1 && commands_.isEmpty();
}

void MMacroCommand::performAndAdd(MCommand* command)
{
    // This is the one path on which the caller's reference is not used up.
    if (!command || getState() != kActionDone)
        return;
    if (command->doAction() && command->getState() != kActionEmpty) {
        // Set before the command joins the list, so that a later undo of the macro includes it.
        command->setState(kActionDone);
        addCommand(command);
    } else {
        command->release();
    }
}

void MMacroCommand::dropCommand(MCommand* command)
{
    if (commands_.remove(command))
        ++removals_;
}

bool MMacroCommand::removeCommandsOnObject(CmObject* object)
{
    bool removed = false;
    CmDLinkedListIterator it(&commands_);
    while (!it.done()) {
        MCommand* command = commandAt(it);
        bool drop = false;
        if (auto* macro = dynamic_cast<MMacroCommand*>(command)) {
            // Only a macro emptied by this call is dropped; one that was empty before stays.
            const bool wasEmpty = macro->isEmpty();
            if (macro->removeCommandsOnObject(object)) {
                removed = true;
                drop = !wasEmpty && macro->isEmpty();
            }
        } else {
            CmLinkedList objects;
            command->collectObjects(nullptr, &objects);
            drop = objects.containsObject(object);
        }
        if (drop) {
            commands_.removeAtIterator(it);
            removed = true;
        } else {
            it.next();
        }
    }
    // Raised once however many commands went, and also when the loss was only inside a nested
    // macro that stays.
    if (removed)
        ++removals_;
    return removed;
}

namespace {

// One sub-command seen by the compaction, with the last node and event it reports.
struct CompactItem
{
    bool matched;
    bool isInsert;
    MMacroCommand* owner;
    MCommand* command;
    CmObject* event;
    CmObject* node;
};

// The last reported node and event stand for the command in all later comparisons; null means it
// reported none.
CompactItem describe(MMacroCommand* owner, MCommand* command, bool isInsert)
{
    CmLinkedList nodes;
    CmLinkedList objects;
    command->collectObjects(&nodes, &objects);
    CmObject* node = nodes.isEmpty() ? nullptr : nodes.at(nodes.count() - 1);
    CmObject* event = objects.isEmpty() ? nullptr : objects.at(objects.count() - 1);
    return CompactItem{false, isInsert, owner, command, event, node};
}

// Pairs the new item with the earliest earlier unmatched one of the other kind on the same
// event and node. Where the removal came first the event is back in the tree afterwards:
// neither command may release it when dropped.
void pairUp(std::vector<CompactItem>& items)
{
    CompactItem& latest = items.back();
    // For insert, removal, insert of one event in one node, the removal pairs with the first
    // insert. The second insert then finds both matched and stays, which leaves the event
    // inserted.
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        CompactItem& earlier = items[i];
        if (earlier.matched || earlier.isInsert == latest.isInsert || earlier.event != latest.event ||
            earlier.node != latest.node)
            continue;
        earlier.matched = true;
        latest.matched = true;
        if (!earlier.isInsert) {
            earlier.command->setCommandFlag(MCommand::kOwnsObjects, false);
            latest.command->setCommandFlag(MCommand::kOwnsObjects, false);
        }
        return;
    }
}

} // namespace

void purgeHistory(GActionProcessor* processor, CmObjectFilter& filter)
{
    std::vector<GAction*> found;
    // Collects first and removes afterwards, so the tree is not changed while its nodes are being
    // walked. Mode 0 only asks and takes nothing out of an action.
    std::vector<GActionNode*> stack{processor->getRoot()};
    while (!stack.empty()) {
        GActionNode* node = stack.back();
        stack.pop_back();
        if (GAction* action = node->getAction(); action && action->matchFilter(&filter, 0, nullptr))
            found.push_back(action);
        for (int32_t i = 0; i < node->countChildren(); ++i)
            stack.push_back(node->getChild(i));
    }
    for (GAction* action : found)
        processor->removeAction(action);
}

void MMacroCommand::compact()
{
    std::vector<CompactItem> insertsAndRemovals;
    std::vector<CompactItem> others;
    insertsAndRemovals.reserve(100);
    others.reserve(50);
    // Depth first in the order of performing, so that "earlier" is earlier in time.
    std::vector<std::pair<MMacroCommand*, CmDLinkedListIterator>> stack;
    stack.emplace_back(this, CmDLinkedListIterator(&commands_));
    while (!stack.empty()) {
        MMacroCommand* macro = stack.back().first;
        CmDLinkedListIterator& it = stack.back().second;
        if (it.done()) {
            stack.pop_back();
            continue;
        }
        MCommand* command = commandAt(it);
        // Advanced before going deeper, so the walk resumes behind the nested macro. It also has
        // to come first because emplace_back may reallocate the stack and leave this reference
        // dangling.
        it.next();
        if (auto* inner = dynamic_cast<MMacroCommand*>(command)) {
            stack.emplace_back(inner, CmDLinkedListIterator(&inner->commands_));
        } else if (command->isA("MInsertCommand") || command->isA("MRemoveCommand")) {
            insertsAndRemovals.push_back(describe(macro, command, command->isA("MInsertCommand")));
            pairUp(insertsAndRemovals);
        } else {
            others.push_back(describe(macro, command, false));
        }
    }

    MRoot* root = nullptr;
    // Looked up before anything is dropped, because the items hold plain pointers and dropping
    // releases commands. For a macro that is not done the root stays null and the history is left
    // alone.
    if (!insertsAndRemovals.empty() && getState() == kActionDone) {
        CmObject* node = insertsAndRemovals.front().node;
        if (node && node->isTypeOf("MDataNode", true))
            root = static_cast<MDataNode*>(node)->getRoot();
    }

    // A sub-macro counts what leaves it; this macro counts that anything left below it.
    bool dropped = false;
    auto drop = [&dropped](MMacroCommand* owner, MCommand* command) {
        owner->dropCommand(command);
        dropped = true;
    };
    for (const CompactItem& other : others) {
        for (const CompactItem& item : insertsAndRemovals) {
            if (item.matched && item.node == other.node && item.event == other.event) {
                // Leaves the inner loop at once, as the command may be gone after its release and
                // must not be dropped twice.
                drop(other.owner, other.command);
                break;
            }
        }
    }
    for (const CompactItem& item : insertsAndRemovals)
        if (item.matched)
            drop(item.owner, item.command);

    std::vector<std::pair<MMacroCommand*, MMacroCommand*>> macros;
    auto collectMacros = [&macros](MMacroCommand* owner) {
        for (CmDLinkedListIterator it(&owner->commands_); !it.done(); it.next())
            if (auto* inner = dynamic_cast<MMacroCommand*>(commandAt(it)))
                macros.emplace_back(owner, inner);
    };
    collectMacros(this);
    // Indexed because the vector grows during the loop; parents end up ahead of the macros they
    // contain.
    for (size_t i = 0; i < macros.size(); ++i)
        collectMacros(macros[i].second);
    // Backward means inner before outer: if this macro holds A and A holds only an empty B, B
    // leaves A first, and A is then found empty and leaves too.
    for (auto it = macros.rbegin(); it != macros.rend(); ++it)
        if (it->second->isEmpty())
            drop(it->first, it->second);
    if (dropped)
        ++removals_;

    if (isEmpty() && root) {
        // The identity filter finds actions that are this macro or contain it. This stays the last
        // step because such an action may be what keeps the macro alive.
        CmIdentityFilter filter(this);
        purgeHistory(root->getActionProcessor(), filter);
    }
}

} // namespace vorn
