// Helpers of the edit-command tests: a logging command, an event that counts its activations,
// a small project with one track, and the project's stored form for before/after comparisons.
#pragma once

#include "collect/cmcontainer.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlattributearchive.h"
#include "engine/mcommand.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/mroot.h"
#include "engine/tests/testroots.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "engine/tests/testevents.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::test {

// Writes "do NAME", "undo NAME", "redo NAME", "merge NAME", "unmerge NAME" and "released NAME"
// into the log, which must outlive the command.
class ProbeCommand : public MCommand
{
public:
    VORN_DECLARE_TYPE(ProbeCommand, MCommand)

    ProbeCommand(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    ProbeCommand(const ProbeCommand& other) = default;

    CmObject* clone() const override { return new ProbeCommand(*this); }
    bool doAction() override
    {
        note("do");
        if (setsEmpty)
            setState(kActionEmpty);
        return doResult;
    }
    bool undoAction() override
    {
        note("undo");
        return undoResult;
    }
    bool redoAction() override
    {
        note("redo");
        return true;
    }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override
    {
        for (CmObject* node : reportedNodes)
            if (nodes)
                nodes->add(node);
        for (CmObject* object : reportedObjects)
            if (objects)
                objects->add(object);
    }
    bool merge(IActionTarget*) override
    {
        note("merge");
        return mergeResult;
    }
    void unmerge(IActionTarget*) override { note("unmerge"); }

    bool doResult = true;
    bool undoResult = true;
    bool setsEmpty = false;
    bool mergeResult = true;
    std::vector<CmObject*> reportedNodes;
    std::vector<CmObject*> reportedObjects;

protected:
    ~ProbeCommand() override { note("released"); }

private:
    void note(const char* what)
    {
        if (log_)
            log_->push_back(std::string(what) + " " + name_);
    }

    std::vector<std::string>* log_;
    std::string name_;
};

// Counts activations and tells its destruction through a flag the test owns.
class CountingLeaf : public LeafEvent
{
public:
    VORN_DECLARE_TYPE(CountingLeaf, LeafEvent)

    CountingLeaf(double start, int32_t* destroyed) : LeafEvent(start, 1.0), destroyed_(destroyed) {}

    bool activate() override
    {
        ++activations;
        return true;
    }
    bool deactivate() override
    {
        ++deactivations;
        return true;
    }

    int32_t activations = 0;
    int32_t deactivations = 0;

protected:
    ~CountingLeaf() override
    {
        if (destroyed_)
            ++*destroyed_;
    }

private:
    int32_t* destroyed_;
};

// A leaf event with a name of its own (plain leaves have no content node to carry one).
class NamedLeaf : public LeafEvent
{
public:
    VORN_DECLARE_TYPE(NamedLeaf, LeafEvent)

    NamedLeaf(double start, const char* name) : LeafEvent(start, 1.0), name_(name) {}
    void setName(const ConstString& name) override { name_ = FString(name); }
    FString getName() const override { return name_; }

protected:
    ~NamedLeaf() override = default;

private:
    FString name_;
};

// Edit methods that take every event into their container, as those of the kinds that hold
// events do.
class AcceptingEditMethods : public MEditMethods
{
public:
    bool acceptsObject(CmObject* object, const MContext*) const override
    {
        return object && object->isTypeOf("MEvent", true);
    }
};

// A track whose edit methods accept events.
class AcceptingTrackEvent : public MTrackEvent
{
public:
    using MTrackEvent::MTrackEvent;
    MEditMethods& getEditMethods() const override
    {
        static AcceptingEditMethods methods;
        return methods;
    }

protected:
    ~AcceptingTrackEvent() override = default;
};

// A root with one track named "Piano" whose list holds leaves at the given starts.
struct SmallProject
{
    explicit SmallProject(const std::vector<double>& starts = {})
    {
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        node->setName(ConstString("Piano"));
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        track = new MTrackEvent(node.get(), implementation.get());
        root->getListNode()->addEvent(track);
        for (double start : starts)
            trackNode()->addEvent(makeLeaf(start));
    }

    MListNode* trackNode() const { return track->getListNode(); }
    MEvent* eventAt(int32_t index) const { return trackNode()->eventAt(index); }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(newProjectRoot());
    MTrackEvent* track;
};

// The starts of the node's events in list order.
inline std::vector<double> startsOf(const MDataNode* node)
{
    std::vector<double> starts;
    for (int32_t i = 0; i < node->countEvents(); ++i)
        starts.push_back(node->eventAt(i)->getStart());
    return starts;
}

// The root's stored form written as an attribute document; a marker text when either fails.
inline std::string storedProject(MRoot* root)
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    if (!root->store(*set))
        return "<store failed>";
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        FAttributesXmlArchive writer(*stream, FAttributesXmlArchive::kSaving);
        if (!writer.writeAttributes("Project", *set))
            return "<write failed>";
    }
    return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
}

// Undoes the project's last step and redoes it, expecting the stored project as it was before
// and after the step.
inline void expectUndoAndRedo(MRoot* root, const std::string& before, const std::string& after)
{
    GActionProcessor* history = root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(storedProject(root), before);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(storedProject(root), after);
}

// The document with the object identifiers numbered in order of appearance, so that the
// documents of two equal projects compare equal also where one holds addresses as identifiers,
// as documents written before did. An object list's entries that refer to an
// object met before (written as that object's identifier) get its number too.
inline std::string withNumberedIds(const std::string& document)
{
    std::vector<std::string> seen;
    std::string result;
    const std::string idKey = " ID=\"";
    const std::string itemKey = "<item value=\"";
    size_t from = 0;
    for (;;) {
        const size_t idAt = document.find(idKey, from);
        const size_t itemAt = document.find(itemKey, from);
        const bool isItem = itemAt < idAt;
        const size_t at = isItem ? itemAt : idAt;
        if (at == std::string::npos)
            break;
        size_t start = at + (isItem ? itemKey : idKey).size();
        size_t end = document.find('"', start);
        if (end == std::string::npos)
            break;
        std::string id = document.substr(start, end - start);
        size_t number = 0;
        while (number < seen.size() && seen[number] != id)
            ++number;
        if (number == seen.size() && isItem) {
            result += document.substr(from, end - from);
            from = end;
            continue;
        }
        if (number == seen.size())
            seen.push_back(id);
        result += document.substr(from, start - from) + std::to_string(number + 1);
        from = end;
    }
    return result + document.substr(from);
}

// The object's stored form written as an attribute document and read back into a fresh set, as
// a project file carries it; null when a step fails.
inline IPtr<FAttributes> storedAndReadBack(const CmObject& object)
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    if (!object.store(*set))
        return {};
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        FAttributesXmlArchive writer(*stream, FAttributesXmlArchive::kSaving);
        if (!writer.writeAttributes("Object", *set))
            return {};
    }
    stream->seek(0, FStreamer::kSeekSet);
    IPtr<FAttributes> back = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
    if (!reader.readAttributes("Object", *back))
        return {};
    return back;
}

} // namespace vorn::test
