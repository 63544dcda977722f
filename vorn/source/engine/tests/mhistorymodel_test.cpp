// The project's undo history against a model: a fixed-seed random run of edit commands, undos
// and redos on a small project of MIDI tracks, a folder, parts, notes, automation lanes and
// virtual groups. After every step the stored project must be the state the model's stack of
// stored states stands at, every event must point at the node and root that hold it, a refused
// command must leave project and history alone, and a project written and read in the middle
// must read back equal. The run's length comes from VORN_HISTORY_STEPS.
#include "automation/mautomationnode.h"
#include "automation/mparamevent.h"
#include "collect/fmemorystream.h"
#include "engine/mattributecommands.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdomaincommands.h"
#include "engine/mfoldertrack.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mmovecommands.h"
#include "engine/mreplacecommand.h"
#include "engine/mshufflecommands.h"
#include "engine/msizecommands.h"
#include "engine/mtrackactions.h"
#include "engine/mtrackcommands.h"
#include "engine/mtransfermatrix.h"
#include "engine/mvgroupcommands.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace vorn {
namespace {

using test::KeptUndoSettings;
using test::storedProject;

// One event of the tree with the node that holds it and the context of that node's container.
struct Placed
{
    MEvent* event;
    MListNode* holder;
    std::shared_ptr<MContext> context;
};

MAutomationTrackEvent* newLane(int32_t parameter, const char* name)
{
    IPtr<MListNode> points = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* lane = new MAutomationTrackEvent(points.get(), implementation.get());
    lane->setName(ConstString(name));
    lane->setParameter(parameter);
    lane->setShown(true);
    return lane;
}

// Named as a renamed track is, so that its MIDI channel carries the track's name.
MMidiTrackEvent* newMidiTrack(const char* name)
{
    auto* track = new MMidiTrackEvent(ConstString(name));
    track->setName(ConstString(name));
    return track;
}

MMidiPartEvent* newPart(double start, double length, int32_t pitch)
{
    auto* part = new MMidiPartEvent(start, length);
    part->getListNode()->addEvent(new MMidiNote(0.5, 1.0, pitch));
    part->getListNode()->addEvent(new MMidiNote(2.0, 0.5, pitch + 4));
    return part;
}

// The project: "Piano" with two parts and automation lanes of parameters 7 and 10, a folder
// "Strings" holding "Violin" and "Cello", and "Bass"; a virtual group ties a Piano note to the
// Violin's part.
struct HistoryBed
{
    HistoryBed()
    {
        auto* piano = newMidiTrack("Piano");
        root->getListNode()->addEvent(piano);
        piano->getListNode()->addEvent(newPart(1.0, 8.0, 60));
        piano->getListNode()->addEvent(newPart(12.0, 4.0, 48));
        IPtr<MAutomationNode> automation = IPtr<MAutomationNode>::adopt(new MAutomationNode(root.get(), MTrackConnection()));
        piano->setAutomationNode(automation.get());
        automation->setNodeFlag(MAutomationNode::kShowsAutomation, true);
        automation->addEvent(newLane(7, "Volume"));
        automation->addEvent(newLane(10, "Pan"));
        for (int32_t i = 0; i < 4; ++i)
            automation->eventAt(0)->getListNode()->addEvent(new MParamEvent(2.0 * i, 0.25f * float(i), false));
        auto* folder = new MFolderTrack(nullptr, ConstString("Strings"));
        root->getListNode()->addEvent(folder);
        auto* violin = newMidiTrack("Violin");
        folder->getListNode()->addEvent(violin);
        violin->getListNode()->addEvent(newPart(4.0, 6.0, 72));
        auto* cello = newMidiTrack("Cello");
        folder->getListNode()->addEvent(cello);
        cello->getListNode()->addEvent(newPart(2.0, 3.0, 36));
        auto* bass = newMidiTrack("Bass");
        root->getListNode()->addEvent(bass);
        MVirtualGroupEvent* group = root->createVirtualGroup(ConstString("Tied"));
        group->getGroup()->addMember(piano->getListNode()->eventAt(0)->getListNode()->eventAt(0));
        group->getGroup()->addMember(violin->getListNode()->eventAt(0));
    }

    // Every event below the root's track list, containers first.
    std::vector<Placed> placed() const
    {
        std::vector<Placed> all;
        auto rootContext = std::make_shared<MContext>(root.get());
        walk(root->getListNode(), rootContext, all);
        return all;
    }

    static void walk(MListNode* node, const std::shared_ptr<MContext>& context, std::vector<Placed>& all)
    {
        for (int32_t i = 0; i < node->countEvents(); ++i) {
            MEvent* event = node->eventAt(i);
            all.push_back({event, node, context});
            if (event->isPointEvent() || !event->getListNode())
                continue;
            auto inner = std::make_shared<MContext>(*context, event);
            walk(event->getListNode(), inner, all);
            if (auto* track = dynamic_cast<MTrackEvent*>(event))
                if (MAutomationNode* automation = track->getAutomationNode())
                    for (int32_t j = 0; j < automation->countEvents(); ++j) {
                        MEvent* lane = automation->eventAt(j);
                        all.push_back({lane, automation, context});
                        walk(lane->getListNode(), std::make_shared<MContext>(*context, lane), all);
                    }
        }
    }

    GActionProcessor* history() const { return root->getActionProcessor(); }

    // Longer than the content ever grows: a project grows to cover its content and keeps that
    // length through undo.
    IPtr<MRoot> root = IPtr<MRoot>::adopt(newLongRoot());

    static MRoot* newLongRoot()
    {
        MRoot* made = test::newProjectRoot();
        made->setLength(1.0e7);
        return made;
    }
};

// Every event names the node that holds it and the root, every content node its root, and an
// event is flagged as grouped when a group holds it.
void expectWholeTree(const HistoryBed& bed, int step)
{
    const std::vector<Placed> all = bed.placed();
    for (const Placed& item : all) {
        ASSERT_EQ(item.event->getParentNode(), item.holder) << "step " << step << " " << item.event->className();
        ASSERT_EQ(item.event->getRoot(), bed.root.get()) << "step " << step << " " << item.event->className();
        if (MListNode* content = item.event->getListNode()) {
            ASSERT_EQ(content->getRoot(), bed.root.get()) << "step " << step;
            // A list keeps its events in the order of their starts; a folder's list, a track
            // list, keeps the order they were put in.
            for (int32_t i = 1; i < content->countEvents() && !item.event->isTypeOf("MFolderTrack", true); ++i) {
                ASSERT_LE(content->eventAt(i - 1)->getStart(), content->eventAt(i)->getStart())
                    << "step " << step << " " << item.event->className() << " " << i;
            }
        }
        // An event is flagged as grouped exactly when a group of the root holds it.
        const bool grouped = bed.root->findVirtualGroup(item.event) != nullptr;
        ASSERT_EQ(item.event->hasFlag(MEvent::kGrouped), grouped) << "step " << step << " " << item.event->className();
    }
}

// The lines of a stored document.
std::vector<std::string> linesOf(const std::string& document)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < document.size()) {
        size_t end = document.find('\n', from);
        if (end == std::string::npos)
            end = document.size();
        lines.push_back(document.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

size_t indentOf(const std::string& line) { return line.find_first_not_of(" \r"); }

// Where an object identifier (an object's ID, an entry of an object list) stands in a line.
struct IdSpan
{
    size_t start;
    size_t length;
};

// The object identifiers of each line, in the order they stand.
std::vector<std::vector<IdSpan>> idsOfLines(const std::vector<std::string>& lines)
{
    std::vector<std::vector<IdSpan>> ids(lines.size());
    std::vector<bool> objectLists;
    const auto note = [&ids](const std::string& line, size_t index, const std::string& key) {
        const size_t at = line.find(key);
        if (at == std::string::npos)
            return;
        const size_t start = at + key.size();
        const size_t end = line.find('"', start);
        if (end != std::string::npos)
            ids[index].push_back({start, end - start});
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find("<list ") != std::string::npos)
            objectLists.push_back(line.find(" type=\"obj\"") != std::string::npos);
        else if (line.find("</list>") != std::string::npos && !objectLists.empty())
            objectLists.pop_back();
        note(line, i, " ID=\"");
        if (!objectLists.empty() && objectLists.back())
            note(line, i, "<item value=\"");
        std::sort(ids[i].begin(), ids[i].end(), [](const IdSpan& x, const IdSpan& y) { return x.start < y.start; });
    }
    return ids;
}

// The line with each of its identifiers given to the function and replaced by its answer.
template <typename Replacement>
std::string withIdsReplaced(const std::string& line, const std::vector<IdSpan>& ids, const Replacement& replacement)
{
    std::string text;
    size_t from = 0;
    for (const IdSpan& id : ids) {
        text.append(line, from, id.start - from);
        text += replacement(line.substr(id.start, id.length));
        from = id.start + id.length;
    }
    text.append(line, from);
    return text;
}

// The number in a line of the element's text that opens with the key, or the fallback.
template <typename Number>
Number numberIn(const std::string& element, const std::string& key, Number fallback)
{
    const size_t at = element.find(key);
    if (at == std::string::npos)
        return fallback;
    const char* digits = element.c_str() + at + key.size();
    if constexpr (std::is_same_v<Number, float>)
        return std::strtof(digits, nullptr);
    else
        return std::strtod(digits, nullptr);
}

// The events of a list as reading keeps them: an automation point within 0.001 of the point
// kept before it, of a value within 0.00001 and of the same curve-end kind, goes.
std::vector<std::string> withoutNearTwins(const std::vector<std::string>& events)
{
    struct Point
    {
        double start;
        float value;
        bool curveEnd;
    };
    std::vector<std::string> kept;
    bool havePoint = false;
    Point last{};
    for (const std::string& event : events) {
        if (event.find("<obj class=\"MParamEvent\"") != indentOf(event)) {
            kept.push_back(event);
            continue;
        }
        const Point point{numberIn(event, "<float name=\"Start\" value=\"", 0.0),
                          numberIn(event, "<float name=\"Value\" value=\"", 0.0f),
                          event.find("<int name=\"IsCurveEnd\" value=\"1\"") != std::string::npos};
        if (havePoint && std::fabs(point.start - last.start) < 0.001 && std::fabs(point.value - last.value) < 0.00001f &&
            point.curveEnd == last.curveEnd)
            continue;
        kept.push_back(event);
        last = point;
        havePoint = true;
    }
    return kept;
}

// The lines from the one at the index to the end of the element it opens, in canonical form
// (see canonical); the index moves past them.
std::string canonicalElement(const std::vector<std::string>& lines, size_t& index, bool collapseTwins)
{
    const std::string& first = lines[index++];
    std::string text = first + "\n";
    const size_t indent = indentOf(first);
    // The contents shared by several parts follow the project, in no order of their own.
    const bool project = first.find("<Project>") != std::string::npos;
    const bool opens = project || first.find("<obj") != std::string::npos || first.find("<list") != std::string::npos ||
                       first.find("<member") != std::string::npos || first.find("<item>") != std::string::npos;
    if (!opens || first.find("/>") != std::string::npos)
        return text;
    // Events of a list that sorts them, and the virtual groups: the project read back is
    // compared as content, whatever the order of equals (events of one start or bar).
    bool unordered = false;
    for (const char* list : {"Events", "SignatureEvent", "TempoEvent", "Virtual Groups"})
        unordered = unordered || first.find("<list name=\"" + std::string(list) + "\"") != std::string::npos;
    std::vector<std::string> children;
    std::vector<std::string> shared;
    while (index < lines.size() && indentOf(lines[index]) > indent) {
        const bool isShared = project && lines[index].find("<obj class=") != std::string::npos &&
                              lines[index].find(" name=\"") == std::string::npos;
        (isShared ? shared : children).push_back(canonicalElement(lines, index, collapseTwins));
    }
    if (collapseTwins && first.find("<list name=\"Events\"") != std::string::npos)
        children = withoutNearTwins(children);
    if (unordered)
        std::sort(children.begin(), children.end());
    std::sort(shared.begin(), shared.end());
    children.insert(children.end(), shared.begin(), shared.end());
    for (const std::string& child : children)
        text += child;
    if (index < lines.size())
        text += lines[index++] + "\n";
    return text;
}

// The document with each object identifier replaced by a label of the content of the object it
// names (the lines of its definition without identifiers, in any order). The writer numbers the
// objects in the order written, so that documents whose equal events stand in another order give
// other numbers to the same objects; labelled by content, a use still names what it uses, and a
// shared object stays one definition with its uses where copies are a definition each.
std::string withContentLabels(const std::string& document)
{
    const std::vector<std::string> lines = linesOf(document);
    const std::vector<std::vector<IdSpan>> ids = idsOfLines(lines);
    // Only objects used elsewhere need their content: the others are named by nothing.
    std::unordered_map<std::string, int32_t> uses;
    for (size_t i = 0; i < lines.size(); ++i)
        for (const IdSpan& id : ids[i])
            ++uses[lines[i].substr(id.start, id.length)];
    // The lines without identifiers, hashed, mixed and summed from the first line on: the lines
    // of a definition give one sum in whatever order they stand, so that a definition's label
    // takes no more than two sums however deep its objects nest.
    std::vector<uint64_t> sums(lines.size() + 1, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        uint64_t h = std::hash<std::string>()(withIdsReplaced(lines[i], ids[i], [](const std::string&) { return std::string(); }));
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
        sums[i + 1] = sums[i] + (h ^ (h >> 31));
    }
    struct Open
    {
        std::string id;
        size_t line;
        size_t indent;
    };
    std::vector<Open> open;
    std::unordered_map<std::string, std::string> labels;
    const std::string idKey = " ID=\"";
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t indent = indentOf(line);
        const size_t idAt = line.find(idKey);
        if (line.find("<obj class=") != std::string::npos && idAt != std::string::npos &&
            line.find("/>") == std::string::npos) {
            const size_t start = idAt + idKey.size();
            open.push_back({line.substr(start, line.find('"', start) - start), i, indent});
        } else if (!open.empty() && indent == open.back().indent && line.find("</obj>") == indent) {
            labels[open.back().id] = uses[open.back().id] < 2 ? std::string()
                                                              : "c" + std::to_string(sums[i + 1] - sums[open.back().line]);
            open.pop_back();
        }
    }
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += withIdsReplaced(lines[i], ids[i], [&labels](const std::string& id) {
            const auto found = labels.find(id);
            return found == labels.end() ? id : found->second;
        });
    }
    if (!document.empty() && document.back() == '\n')
        text += '\n';
    return text;
}

// The document with the events of each sorted list, the virtual groups and the shared contents
// in one order and its objects labelled by content, so that documents differing only in the order
// of equal events compare equal.
// With collapseTwins, the automation points that reading takes as twins of the one before count
// once.
std::string canonical(const std::string& document, bool collapseTwins = false)
{
    const std::vector<std::string> lines = linesOf(withContentLabels(document));
    std::string text;
    for (size_t index = 0; index < lines.size();)
        text += canonicalElement(lines, index, collapseTwins);
    return text;
}

// The document without object identifiers and references, read as content only.
std::string withoutIds(const std::string& document)
{
    const std::string keys[] = {" ID=\"", "<item value=\""};
    // The next place of each key: found again only once the text passes it, so that the
    // document is searched once for each key, not once for each identifier.
    size_t next[] = {document.find(keys[0]), document.find(keys[1])};
    std::string text;
    size_t from = 0;
    for (;;) {
        const size_t k = next[1] < next[0] ? 1 : 0;
        if (next[k] == std::string::npos)
            break;
        const size_t value = next[k] + keys[k].size();
        const size_t end = document.find('"', value);
        if (end == std::string::npos)
            break;
        text.append(document, from, value - from);
        from = end;
        for (size_t j = 0; j < 2; ++j)
            if (next[j] != std::string::npos && next[j] < from)
                next[j] = document.find(keys[j], from);
    }
    text.append(document, from);
    return text;
}

// Equal documents, byte for byte (undo gives equal events back in their order), or the lines
// around the first difference.
::testing::AssertionResult sameDocument(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const size_t from = at > 500 ? at - 500 : 0;
    return ::testing::AssertionFailure() << "the documents differ at offset " << at << ":\n  is:        "
                                         << actual.substr(from, at - from + 200) << "\n  should be: "
                                         << expected.substr(from, at - from + 200);
}

std::string writtenAndReadBack(MRoot* root)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (!root->writeDocument(*stream))
        return "<write failed>";
    stream->seek(0, FStreamer::kSeekSet);
    String error;
    IPtr<MRoot> back = IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error));
    if (!back)
        return "<read failed>";
    return storedProject(back.get());
}

// The history's model: the stored states from the oldest kept one to the newest, and where the
// history stands among them.
struct ModelStack
{
    std::vector<std::string> states;
    size_t at = 0;
};

class Runner
{
public:
    Runner(uint32_t seed, int32_t limit) : random_(seed), limit_(limit)
    {
        setMaximumUndoCount(limit);
        model_.states.push_back(storedProject(bed_.root.get()));
    }

    // Runs the steps; the first failure ends the run with its step and what was done.
    void run(int steps)
    {
        for (step_ = 0; step_ < steps && !::testing::Test::HasFatalFailure(); ++step_) {
            const int choice = pick(0, 99);
            if (choice < 18)
                undo();
            else if (choice < 30)
                redo();
            else
                edit();
            if (::testing::Test::HasFatalFailure())
                break;
            expectWholeTree(bed_, step_);
            if (step_ % 97 == 0) {
                // Reading keeps one of two automation points that lie together with one value: the
                // file is compared as content, such twins counted once.
                const std::string now = canonical(withoutIds(storedProject(bed_.root.get())), true);
                ASSERT_TRUE(sameDocument(canonical(withoutIds(writtenAndReadBack(bed_.root.get())), true), now)) << trail();
            }
        }
    }

private:
    // The draws of one step are made one statement each, in a fixed order: the order in which a
    // compiler evaluates the arguments of a call is its own, and two compilers would run two
    // other series of steps from one seed.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double position(double low, double high) { return double(pick(int(low * 4), int(high * 4))) / 4.0; }

    std::string trail() const
    {
        std::string text = "at step " + std::to_string(step_) + ", after:";
        const size_t from = log_.size() > 12 ? log_.size() - 12 : 0;
        for (size_t i = from; i < log_.size(); ++i)
            text += "\n  " + log_[i];
        return text;
    }

    void undo()
    {
        log_.push_back("undo");
        const bool undone = bed_.history()->undo();
        if (model_.at == 0) {
            ASSERT_FALSE(undone) << trail();
            return;
        }
        ASSERT_TRUE(undone) << trail();
        --model_.at;
        ASSERT_TRUE(sameDocument(storedProject(bed_.root.get()), model_.states[model_.at])) << trail();
    }

    void redo()
    {
        log_.push_back("redo");
        const bool redone = bed_.history()->redo();
        if (model_.at + 1 >= model_.states.size()) {
            ASSERT_FALSE(redone) << trail();
            return;
        }
        ASSERT_TRUE(redone) << trail();
        ++model_.at;
        ASSERT_TRUE(sameDocument(storedProject(bed_.root.get()), model_.states[model_.at])) << trail();
    }

    Placed any(const std::vector<Placed>& all, const std::function<bool(const Placed&)>& test)
    {
        std::vector<const Placed*> fitting;
        for (const Placed& item : all)
            if (test(item))
                fitting.push_back(&item);
        if (fitting.empty())
            return {nullptr, nullptr, nullptr};
        return *fitting[size_t(pick(0, int(fitting.size()) - 1))];
    }

    TTimeDomain domain(bool musical) const
    {
        return musical ? TTimeDomain(bed_.root->getTempoTrack(), bed_.root->getSignatureTrack()) : TTimeDomain::secondsDomain();
    }

    static bool isPart(const Placed& p) { return p.event->isTypeOf("MMidiPartEvent", true); }
    static bool isNote(const Placed& p) { return p.event->isTypeOf("MMidiNote", true); }
    static bool isMidiTrack(const Placed& p) { return p.event->isTypeOf("MMidiTrackEvent", true); }
    static bool isTrack(const Placed& p) { return p.event->isTypeOf("MTrackEvent", true) && !p.event->isTypeOf("MAutomationTrackEvent", true); }
    static bool isPoint(const Placed& p) { return p.event->isTypeOf("MParamEvent", true); }
    static bool isLane(const Placed& p) { return p.event->isTypeOf("MAutomationTrackEvent", true); }
    static bool isPartOrNote(const Placed& p) { return isPart(p) || isNote(p); }
    // Whether the event or one below it is in a virtual group: the plain removal commands leave
    // the groups alone (the preparer's removals take grouped events out of their groups).
    static bool holdsGrouped(const MEvent* event)
    {
        if (event->hasFlag(MEvent::kGrouped))
            return true;
        if (MListNode* node = event->getListNode())
            for (int32_t i = 0; i < node->countEvents(); ++i)
                if (holdsGrouped(node->eventAt(i)))
                    return true;
        return false;
    }

    // One random command with its name; null when the project offers nothing for it.
    MCommand* makeCommand(const std::vector<Placed>& all, std::string& name)
    {
        switch (pick(0, 18)) {
        case 18: {
            Placed part = any(all, isPart);
            if (!part.event)
                return nullptr;
            const bool musical = pick(0, 1) == 1;
            name = musical ? "part to musical time" : "part to linear time";
            return new MNodeDomainCommand(part.event->getListNode(), domain(musical));
        }
        case 0: {
            Placed part = any(all, isPart);
            if (!part.event)
                return nullptr;
            name = "insert note";
            const int pitch = pick(30, 90);
            const double length = position(0.25, 2);
            const double start = position(0, 6);
            return new MInsertCommand(new MMidiNote(start, length, pitch), part.event->getListNode());
        }
        case 1: {
            Placed track = any(all, isMidiTrack);
            if (!track.event)
                return nullptr;
            name = "insert part";
            const int pitch = pick(30, 90);
            const double length = position(1, 8);
            const double start = position(0, 40);
            return new MInsertCommand(newPart(start, length, pitch), track.event->getListNode());
        }
        case 2: {
            Placed item = any(all, [](const Placed& p) { return (isPartOrNote(p) || isPoint(p)) && !holdsGrouped(p.event); });
            if (!item.event)
                return nullptr;
            name = std::string("remove ") + item.event->className();
            return new MRemoveCommand(item.event, item.holder);
        }
        case 3: {
            // Into another track, or into something that may refuse it (a folder, the track list).
            Placed part = any(all, isPart);
            Placed target = any(all, isTrack);
            if (!part.event || !target.event)
                return nullptr;
            name = std::string("move part into ") + target.event->getName().text8();
            const int priority = pick(0, 3);
            const double start = position(0, 40);
            return new MMoveCommand(part.event, part.holder, target.event->getListNode(), start, priority);
        }
        case 4: {
            Placed item = any(all, [](const Placed& p) { return isPartOrNote(p) || isPoint(p); });
            if (!item.event)
                return nullptr;
            name = std::string("simple move ") + item.event->className();
            return new MSimpleMoveCommand(item.event, item.holder, position(0, 40));
        }
        case 5: {
            Placed item = any(all, isPartOrNote);
            if (!item.event)
                return nullptr;
            name = std::string("length ") + item.event->className();
            return new MLengthCommand(item.event, item.holder, position(0.25, 10));
        }
        case 6: {
            Placed part = any(all, isPart);
            if (!part.event)
                return nullptr;
            name = "offset part";
            return new MOffsetCommand(part.event, part.holder, position(0, 2));
        }
        case 7: {
            Placed part = any(all, isPart);
            if (!part.event)
                return nullptr;
            const double start = part.context->getAbsoluteStart(part.event);
            const double end = part.context->getAbsoluteEnd(part.event);
            name = "split part";
            return new MSplitCommand(part.event, *part.context, start + (end - start) * double(pick(-1, 5)) / 4.0);
        }
        case 8: {
            Placed item = any(all, [](const Placed& p) { return isPartOrNote(p) || isTrack(p); });
            if (!item.event)
                return nullptr;
            switch (pick(0, 4)) {
            case 0:
                // Built, as the editors build it, only to change the mute state: its undo
                // applies the opposite of what it applied.
                name = "mute";
                return new MMuteCommand(item.event, item.holder, !item.event->isMuted());
            case 1:
                name = "rename";
                return new MRenameCommand(item.event, ConstString(pick(0, 1) ? "Alpha" : "Beta"), item.holder);
            case 2:
                name = "colour";
                return MColorCommand::withIndex(item.event, pick(-1, 6), item.holder);
            case 3:
                name = "priority";
                return new MPriorityCommand(item.event, item.holder, pick(0, 5));
            default:
                name = "edit lock";
                return new MEditLockCommand(item.event, item.holder, pick(0, 1) ? 0 : 0x1);
            }
        }
        case 9: {
            Placed item = any(all, isNote);
            if (!item.event)
                return nullptr;
            name = "pitch";
            return new MVerticalCommand(item.event, item.holder, pick(20, 100));
        }
        case 10: {
            Placed anchor = any(all, isPartOrNote);
            if (!anchor.event)
                return nullptr;
            name = "shuffle";
            const bool includeAnchor = pick(0, 1) == 1;
            const double offset = position(-2, 4);
            return new MShuffleMoveCommand(anchor.holder, anchor.event, offset, includeAnchor);
        }
        case 11: {
            Placed track = any(all, isTrack);
            if (!track.event)
                return nullptr;
            name = "move track";
            return new MMoveTrackCommand(track.event, track.holder, pick(-1, 3));
        }
        case 12: {
            Placed track = any(all, isTrack);
            if (!track.event)
                return nullptr;
            if (pick(0, 1)) {
                name = "insert track";
                auto* made = newMidiTrack("Added");
                made->getListNode()->addEvent(newPart(position(0, 20), 4.0, 64));
                return new MInsertTrackCommand(made, track.holder, pick(-1, 3));
            }
            if (holdsGrouped(track.event))
                return nullptr;
            name = std::string("remove track ") + track.event->getName().text8();
            return new MRemoveTrackCommand(track.event, track.holder);
        }
        case 13: {
            auto* group = new MVGroupCreateCommand(bed_.root.get());
            for (int i = 0; i < 2; ++i)
                if (Placed item = any(all, isPartOrNote); item.event)
                    group->addMember(item.event);
            name = "group";
            return group;
        }
        case 14: {
            Placed item = any(all, isPartOrNote);
            if (!item.event)
                return nullptr;
            name = "ungroup";
            return new MVGroupRemoveCommand(bed_.root.get(), item.event);
        }
        case 15: {
            Placed point = any(all, isPoint);
            if (!point.event)
                return nullptr;
            name = "point value";
            return new MParamValueCommand(static_cast<MParamEvent*>(point.event), point.holder, float(pick(0, 8)) / 8.0f);
        }
        case 16: {
            Placed lane = any(all, isLane);
            if (!lane.event)
                return nullptr;
            name = "insert point";
            const float value = float(pick(0, 8)) / 8.0f;
            const double start = position(0, 30);
            return new MInsertCommand(new MParamEvent(start, value, false), lane.event->getListNode());
        }
        default: {
            Placed part = any(all, isPart);
            if (!part.event)
                return nullptr;
            name = "replace part";
            auto* copy = static_cast<MEvent*>(part.event->clone());
            copy->setStart(position(0, 30));
            return new MReplaceCommand(part.holder, part.event, copy);
        }
        }
    }

    // A step through the preparer, as the editors make them.
    bool prepared(const std::vector<Placed>& all, std::string& name)
    {
        MCommandPreparer preparer(bed_.root.get(), nullptr, pick(0, 3) == 0);
        switch (pick(0, 8)) {
        case 8: {
            const bool musical = pick(0, 1) == 1;
            name = musical ? "tracks to musical time" : "tracks to linear time";
            if (!MEditMethods::switchTracksToDomain(preparer, bed_.root.get(), domain(musical)))
                return false;
            break;
        }
        case 7: {
            Placed item = any(all, isPartOrNote);
            if (!item.event)
                return false;
            name = "set mute";
            MEditMethods* methods = item.context->getEditMethods();
            if (!methods || !methods->setMute(preparer, *item.context, item.event, pick(0, 1) == 1))
                return false;
            break;
        }
        case 0: {
            Placed part = any(all, isPart);
            Placed target = any(all, isTrack);
            if (!part.event || !target.event)
                return false;
            name = std::string("prepared move into ") + target.event->getName().text8();
            MContext to(*target.context, target.event);
            preparer.moveEvent(part.event, *part.context, to, position(0, 40), 0);
            break;
        }
        case 1: {
            Placed item = any(all, isPartOrNote);
            if (!item.event)
                return false;
            name = "prepared size";
            if (pick(0, 1))
                preparer.sizeStart(item.event, *item.context, item.event->getStart() + position(-1, 2));
            else
                preparer.sizeEnd(item.event, *item.context, item.event->getStart() + item.event->getLength() + position(-1, 2));
            break;
        }
        case 2: {
            Placed part = any(all, isPart);
            if (!part.event)
                return false;
            name = "prepared split";
            const double start = part.context->getAbsoluteStart(part.event);
            preparer.splitAt(part.event, *part.context, start + position(0, 6));
            break;
        }
        case 3: {
            Placed item = any(all, isPartOrNote);
            if (!item.event)
                return false;
            name = "prepared remove";
            preparer.removeEvent(item.event, *item.context, false, false);
            break;
        }
        case 4: {
            name = "insert time";
            const double length = position(0.5, 4);
            const double start = position(0, 20);
            MInsertTimeAction action(preparer, start, length, false, false);
            action.runOver(bed_.root.get());
            break;
        }
        case 5: {
            name = "delete time";
            const double start = position(0, 20);
            if (pick(0, 1)) {
                MDeleteTimeAction action(preparer, start, position(0.5, 4), false, false);
                action.runOver(bed_.root.get());
            } else {
                MDeleteRangeAction action(preparer, start, position(0.5, 4), false, false);
                action.runOver(bed_.root.get());
            }
            break;
        }
        default: {
            Placed track = any(all, isTrack);
            if (!track.event)
                return false;
            name = std::string("prepared remove track ") + track.event->getName().text8();
            preparer.removeTrack(static_cast<MTrackEvent*>(track.event));
            break;
        }
        }
        return preparer.commit(u"Edit");
    }

    bool pasted(std::string& name)
    {
        const double start = position(0, 16);
        IPtr<MTransferMatrix> matrix = IPtr<MTransferMatrix>::adopt(bed_.root->copyRange(start, start + position(1, 8), 0, 0));
        name = "paste";
        if (!matrix)
            return false;
        auto* macro = new MMacroCommand;
        const int32_t pasteFlags = pick(0, 1) ? 0x1 : 0;
        const double at = position(0, 30);
        bed_.root->insertTransferMatrix(macro, matrix.get(), at, pasteFlags, 2);
        const bool done = macro->executeAsAction(u"Paste", bed_.root.get());
        macro->release();
        return done;
    }

    void edit()
    {
        const std::vector<Placed> all = bed_.placed();
        const std::string before = storedProject(bed_.root.get());
        GAction* undoBefore = bed_.history()->getUndoAction();
        GAction* redoBefore = bed_.history()->getRedoAction();
        std::string name;
        bool done = false;
        const int kind = pick(0, 9);
        if (kind < 6) {
            MCommand* command = makeCommand(all, name);
            if (!command)
                return;
            done = command->executeAsAction(u"Edit", bed_.root.get());
            command->release();
        } else if (kind < 8) {
            auto* macro = new MMacroCommand;
            name = "macro of";
            for (int i = pick(2, 3); i > 0; --i) {
                std::string part;
                if (MCommand* command = makeCommand(all, part)) {
                    macro->addCommand(command);
                    name += " [" + part + "]";
                }
            }
            done = macro->executeAsAction(u"Macro", bed_.root.get());
            macro->release();
        } else if (kind < 9) {
            done = prepared(all, name);
        } else {
            done = pasted(name);
        }
        log_.push_back(name + (done ? "" : " (refused)"));
        if (::testing::Test::HasFatalFailure())
            return;
        const std::string after = storedProject(bed_.root.get());
        GAction* undoAfter = bed_.history()->getUndoAction();
        if (!done) {
            // Nothing changed and nothing was recorded.
            ASSERT_TRUE(sameDocument(after, before)) << trail();
            ASSERT_EQ(undoAfter, undoBefore) << trail();
            ASSERT_EQ(bed_.history()->getRedoAction(), redoBefore) << trail();
            return;
        }
        if (undoAfter == undoBefore && undoAfter) {
            // Merged into the newest step: that step now leads to the new state.
            ASSERT_EQ(model_.at + 1, model_.states.size()) << trail();
            model_.states[model_.at] = after;
            return;
        }
        model_.states.resize(model_.at + 1);
        model_.states.push_back(after);
        ++model_.at;
        if (limit_ > 0)
            while (model_.states.size() > size_t(limit_) + 1) {
                model_.states.erase(model_.states.begin());
                --model_.at;
            }
    }

    HistoryBed bed_;
    std::mt19937 random_;
    int32_t limit_;
    ModelStack model_;
    std::vector<std::string> log_;
    int step_ = 0;
};

int configuredSteps()
{
    const char* text = std::getenv("VORN_HISTORY_STEPS");
    return text ? std::atoi(text) : 400;
}

TEST(ProjectHistoryModel, RandomEditsUndoAndRedoToTheStatesTheHistoryStandsFor)
{
    KeptUndoSettings kept;
    for (uint32_t seed : {1u, 3u}) {
        SCOPED_TRACE(seed);
        Runner runner(seed, -1);
        runner.run(configuredSteps());
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(ProjectHistoryModel, UnderAnUndoLimitTheOldestStepsGoAndTheRestStillUndo)
{
    KeptUndoSettings kept;
    for (uint32_t seed : {4u}) {
        SCOPED_TRACE(seed);
        Runner runner(seed, 6);
        runner.run(configuredSteps());
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace vorn
