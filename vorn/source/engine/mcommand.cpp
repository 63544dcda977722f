// MCommand: execution modes, the ways into the history, the filter search and the description.
#include "engine/mcommand.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "collect/cmlinkedlist.h"
#include "collect/utranslator.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"
#include "engine/mroot.h"
#include "graphed/gactionprocessor.h"

#include <algorithm>
#include <vector>

namespace vorn {

// Runs a command directly, tracked by its state, or through a history, and describes what it
// touches. The direct way is execute, then unexecute or undoIfDone; the other puts the command
// into an action for the processor of the root or the global one. For a description, matches feeds
// the touched nodes and objects to a collecting filter, and the names found are written under the
// path of their owners.
MetaClass MCommand::metaClass("MCommand", nullptr, nullptr, &CmObject::metaClass);

bool MCommand::collectCommandsOfKind(const char* name, CmContainer* container)
{
    if (!isKindOf(name))
        return false;
    if (container)
        container->add(this);
    return true;
}

bool MCommand::execute()
{
    // Reset first, because the test after doAction must see an empty state set by this run, not
    // one left from an earlier run.
    setState(kActionNew);
    if (!doAction())
        return false;
    if (getState() != kActionEmpty)
        setState(kActionDone);
    return true;
}

bool MCommand::unexecute()
{
    if (getState() == kActionEmpty)
        return true;
    // A failing undo returns with this state, so the command still counts as done.
    setState(kActionDone);
    if (!undoAction())
        return false;
    setState(kActionUndone);
    return true;
}

bool MCommand::undoIfDone()
{
    if (getState() != kActionDone)
        return false;
    const bool result = undoAction();
    // Unlike in unexecute, a failed undo also ends here, so a second call does nothing.
    setState(kActionUndone);
    return result;
}

void MCommand::addToAction(GAction* action, const char16_t* title)
{
    if (!action)
        return;
    action->addTarget(this, true);
    if (title)
        action->setTitle(ConstString(title));
}

GActionProcessorBase* MCommand::getProcessor(MRoot* root)
{
    if (root)
        return root->getActionProcessor();
    return getGlobalProcessor();
}

bool MCommand::executeAsAction(const char16_t* title, MRoot* root)
{
    auto* action = new GAction();
    const bool result = executeInAction(action, title, root);
    action->release();
    return result;
}

bool MCommand::executeInAction(GAction* action, const char16_t* title, MRoot* root)
{
    GActionProcessorBase* processor = getProcessor(root);
    // Checked before the command joins the action, so a missing processor leaves the caller's
    // action unchanged.
    if (!action || !processor)
        return false;
    addToAction(action, title);
    return processor->performAction(action);
}

bool MCommand::recordInAction(GAction* action, const char16_t* title, MRoot* root)
{
    GActionProcessorBase* processor = getProcessor(root);
    if (!action || !processor)
        return false;
    // doAction is not called on this way, so the state execute would have left is set by hand.
    setState(kActionDone);
    addToAction(action, title);
    return processor->recordPerformedAction(action);
}

bool MCommand::recordInNewAction(const char16_t* title, MRoot* root)
{
    auto* action = new GAction();
    const bool result = recordInAction(action, title, root);
    action->release();
    return result;
}

bool MCommand::matches(CmObjectFilter* filter, int32_t, CmContainer*)
{
    if (!filter)
        return false;
    if (filter->test(this))
        return true;
    CmLinkedList nodes;
    CmLinkedList objects;
    collectObjects(&nodes, &objects);
    // The first acceptance ends the search, nodes before objects; a filter that gathers must
    // answer false to be shown the rest.
    for (CmLinkedList* list : {&nodes, &objects})
        for (int32_t i = 0; i < list->count(); ++i)
            if (filter->test(list->at(i)))
                return true;
    return false;
}

namespace {

// Gathers the named events and data nodes a command touches, up to 15 of the list in use.
class DescriptionCollector : public CmObjectFilter
{
public:
    static constexpr size_t kLimit = 15;

    bool test(CmObject* item) override
    {
        if (item && item->isTypeOf("MEvent", true))
            addEvent(static_cast<MEvent*>(item));
        else if (item && item->isTypeOf("MDataNode", true))
            addNode(static_cast<MDataNode*>(item));
        // One event is enough to make the node count irrelevant: with 14 nodes held, a first event
        // drops the used count from 14 to 1 and the gathering goes on.
        const size_t used = events.empty() ? nodes.size() : events.size();
        return used >= kLimit;
    }

    std::vector<MEvent*> events;
    std::vector<MDataNode*> nodes;

private:
    static bool holds(const std::vector<MEvent*>& list, const MEvent* event)
    {
        return std::find(list.begin(), list.end(), event) != list.end();
    }

    void addEvent(MEvent* event)
    {
        if (event->getName().isEmpty())
            return;
        if (event != lastEvent_ && !holds(events, event))
            events.push_back(event);
        lastEvent_ = event;
    }

    void addNode(MDataNode* node)
    {
        if (node == lastNode_ || std::find(nodes.begin(), nodes.end(), node) != nodes.end())
            return;
        // Remembered before the name test: an unnamed node never enters the list, so only this
        // keeps an immediate repeat from looking up its owner again.
        lastNode_ = node;
        if (!node->getName().isEmpty()) {
            nodes.push_back(node);
            return;
        }
        // An unnamed node is represented by its owner unless that is the root. The owner joins the
        // events, and with an event held the description leaves out the named nodes.
        MEvent* owner = node->getOwner(0);
        if (owner && owner != node->getRoot() && !owner->getName().isEmpty() && !holds(events, owner))
            events.push_back(owner);
    }

    MEvent* lastEvent_ = nullptr;
    MDataNode* lastNode_ = nullptr;
};

// The owners from the track down to the event's container; a track is its own path.
std::vector<MEvent*> ownerPath(MEvent* event)
{
    std::vector<MEvent*> path;
    if (event->isTrack()) {
        path.push_back(event);
        return path;
    }
    MDataNode* node = event->getParentNode();
    MEvent* owner = node ? node->getOwner(0) : nullptr;
    while (owner) {
        // Inserted in front, so the outermost owner leads: an event in a part on a track gives
        // track, part.
        path.insert(path.begin(), owner);
        if (owner->isTrack())
            break;
        node = owner->getParentNode();
        owner = node ? node->getOwner(0) : nullptr;
    }
    return path;
}

void appendSeparated(String& text, const char* separator, const ConstString& name)
{
    // Text already in the caller's string counts too, so the first name added then follows a
    // separator.
    if (!text.isEmpty())
        text.append8(separator);
    text.append(name);
}

} // namespace

bool MCommand::getDescription(String& description)
{
    constexpr int32_t kMaxNames = 10;
    DescriptionCollector collector;
    // The answer is not needed, only what the collector holds afterwards. Its limit of 15 lies
    // above the 10 names written, so a longer list can still show its dots.
    matches(&collector, 0, nullptr);
    int32_t count = 0;
    if (collector.events.empty()) {
        for (MDataNode* node : collector.nodes) {
            // Tested before writing: ten nodes end without dots, an eleventh brings them.
            if (count == kMaxNames) {
                description.append8(" ...");
                break;
            }
            appendSeparated(description, ", ", node->getName());
            ++count;
        }
        return count > 0;
    }
    std::vector<MEvent*> previousPath;
    MDataNode* previousNode = nullptr;
    for (MEvent* event : collector.events) {
        std::vector<MEvent*> path = ownerPath(event);
        // Without owners, the name of the event's node serves as heading, once for a run of events
        // in the same node.
        if (path.empty()) {
            MDataNode* node = event->getParentNode();
            if (node && node != previousNode) {
                if (!node->getName().isEmpty())
                    appendSeparated(description, ", ", node->getName());
                previousNode = node;
            }
        } else {
            previousNode = nullptr;
        }
        // Neighbouring events with equal paths share one heading: x and y in part B on track A
        // give "Track: A - Part: B - x - y" if the labels stay untranslated.
        if (!path.empty() && path != previousPath) {
            previousPath = path;
            for (MEvent* step : path) {
                const FString name = step->getName();
                if (name.isEmpty())
                    continue;
                if (step->isTrack()) {
                    appendSeparated(description, ", ", ConstString(UTranslator::translateText(u"Track: ")));
                } else {
                    if (!description.isEmpty())
                        description.append8(" - ");
                    if (step->isPart())
                        description.append16(UTranslator::translateText(u"Part: "));
                }
                description.append(name);
            }
            // The whole path counts as one name, however many steps it wrote.
            ++count;
        }
        // A track is its own path and has been named above.
        if (!event->isTrack() && !event->getName().isEmpty()) {
            appendSeparated(description, " - ", event->getName());
            ++count;
        }
        // One event can add two, its path and its name, so the count may go from 9 to 11 and a
        // test for equality would miss the limit.
        if (count >= kMaxNames) {
            description.append8(" ...");
            break;
        }
    }
    return count > 0;
}

} // namespace vorn
