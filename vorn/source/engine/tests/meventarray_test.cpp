// Tests of the event array, the array node and its accessor, and a long run of random edits on
// both node kinds checked against a plain model after every edit.
#include "engine/meventarray.h"

#include "audio/edit/meventfilter.h"
#include "engine/tests/testevents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace vorn {
namespace {

using test::LeafEvent;
using test::makeLeaf;

IPtr<MArrayNode> nodeWithStarts(std::initializer_list<double> starts, std::vector<LeafEvent*>* events = nullptr)
{
    IPtr<MArrayNode> node = IPtr<MArrayNode>::adopt(new MArrayNode);
    int32_t tag = 0;
    for (double s : starts) {
        LeafEvent* e = makeLeaf(s);
        e->tag = tag++;
        node->addEvent(e);
        if (events)
            events->push_back(e);
    }
    return node;
}

TEST(MEventArray, EqualStartsGoBehindThoseAlreadyThere)
{
    std::vector<LeafEvent*> events;
    IPtr<MArrayNode> node = nodeWithStarts({1.0, 2.0, 1.0, 0.5, 1.0}, &events);
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < node->countEvents(); ++i)
        tags.push_back(static_cast<LeafEvent*>(node->getArray().eventAt(i))->tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{3, 0, 2, 4, 1}));
    // The linked list follows the array order.
    int32_t i = 0;
    for (CmIDLink* link = node->getArray().links().getHead(); link; link = link->getNext(), ++i)
        EXPECT_EQ(link, node->getArray().eventAt(i));
    EXPECT_EQ(i, 5);
}

TEST(MArrayNode, IndexOfFindsOnlyThatVeryEvent)
{
    IPtr<MArrayNode> single = nodeWithStarts({1.0});
    IPtr<LeafEvent> stranger = IPtr<LeafEvent>::adopt(makeLeaf(1.0));
    EXPECT_EQ(single->indexOf(stranger.get()), -1);

    std::vector<LeafEvent*> events;
    IPtr<MArrayNode> node = nodeWithStarts({0.0, 1.0, 1.0, 1.0, 2.0, 3.0}, &events);
    EXPECT_EQ(node->indexOf(stranger.get()), -1);
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(node->getArray().eventAt(node->indexOf(events[i])), events[i]);
}

TEST(MArrayAccessor, SeekAndNearest)
{
    std::vector<LeafEvent*> events;
    IPtr<MArrayNode> node = nodeWithStarts({1.0, 2.0, 2.0, 2.0, 4.0, 6.0}, &events);
    auto* accessor = static_cast<MArrayAccessor*>(node->newAccessor(MAccessor::kRead));
    accessor->seek(2.0);
    EXPECT_EQ(accessor->current(), events[1]);
    accessor->seek(0.1);
    EXPECT_EQ(accessor->getCursor(), 0);
    accessor->seek(100.0);
    EXPECT_EQ(accessor->getCursor(), 5);
    // Between starts, behind a run of equal starts: the first of the run, so that a walk from
    // here meets all of them.
    accessor->seek(3.0);
    EXPECT_EQ(accessor->current(), events[1]);
    EXPECT_EQ(accessor->nearest(5.0), events[4]);
    EXPECT_EQ(accessor->nearest(5.2), events[5]);
    EXPECT_EQ(accessor->nearest(0.0), events[0]);
    accessor->release();
}

TEST(MArrayAccessor, NextOnAnEmptyArrayAnswersNull)
{
    IPtr<MArrayNode> node = IPtr<MArrayNode>::adopt(new MArrayNode);
    auto* accessor = static_cast<MArrayAccessor*>(node->newAccessor(MAccessor::kRead));
    EXPECT_EQ(accessor->getCursor(), -1);
    EXPECT_TRUE(accessor->isDone());
    EXPECT_EQ(accessor->next(), nullptr);
    accessor->release();
}

TEST(MArrayAccessor, FilteredCountAtAndIndexAgree)
{
    struct Even : MEventFilter {
        bool accept(MEvent* e) const override { return static_cast<LeafEvent*>(e)->tag % 2 == 0; }
    } even;
    std::vector<LeafEvent*> events;
    IPtr<MArrayNode> node = nodeWithStarts({0, 1, 2, 3, 4, 5, 6}, &events);
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    accessor->setFilter(&even);
    ASSERT_EQ(accessor->count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(accessor->at(i), events[size_t(2 * i)]);
        EXPECT_EQ(accessor->indexOf(events[size_t(2 * i)]), i);
    }
    EXPECT_EQ(accessor->indexOf(events[1]), -1);
    std::vector<MEvent*> walked;
    while (MEvent* e = accessor->next())
        walked.push_back(e);
    EXPECT_EQ(walked, (std::vector<MEvent*>{events[0], events[2], events[4], events[6]}));
    accessor->release();
}

TEST(MArrayAccessor, AFilteredSeekLandsOnlyOnAcceptedEvents)
{
    struct Rejecting : MEventFilter {
        bool accept(MEvent* e) const override
        {
            return std::find(rejected.begin(), rejected.end(), static_cast<LeafEvent*>(e)->tag) == rejected.end();
        }
        std::vector<int32_t> rejected;
    };
    // The first accepted event of the position's start, else the last accepted one before it,
    // else the first accepted one, else none (-1); tags count the events from 0 in array order.
    // One or two events take their own ways.
    struct { std::initializer_list<double> starts; std::vector<int32_t> rejected; double position; int32_t tag; } cases[] = {
        {{0.0, 1.0, 2.0}, {1}, 1.0, 0},
        {{0.0, 1.0, 1.0, 2.0, 3.0, 4.0}, {1}, 1.0, 2},
        {{0.0, 1.0, 1.0, 2.0, 3.0, 4.0}, {1, 2}, 1.0, 0},
        {{0.0, 1.0, 1.0, 2.0, 3.0, 4.0}, {1, 2}, 1.5, 0},
        {{0.0, 1.0, 1.0, 2.0, 3.0, 4.0}, {0}, 0.0, 1},
        {{0.0, 1.0, 1.0, 2.0, 3.0, 4.0}, {4}, 3.5, 3},
        {{0.0, 1.0, 1.0, 2.0, 3.0, 4.0}, {}, 3.5, 4},
        {{0.0, 1.0, 2.0}, {1}, 1.5, 0},
        {{1.0}, {0}, 1.0, -1},
        {{1.0}, {}, 0.5, 0},
        {{0.0, 1.0}, {0}, 0.5, 1},
        {{0.0, 1.0}, {1}, 1.5, 0},
        {{1.0, 1.0}, {0}, 1.0, 1},
        {{0.0, 2.0}, {}, 1.0, 0},
        {{0.0, 2.0}, {}, 3.0, 1},
        {{0.0, 1.0}, {0, 1}, 0.5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.starts.size() << " events, at " << c.position);
        Rejecting filter;
        filter.rejected = c.rejected;
        IPtr<MArrayNode> node = nodeWithStarts(c.starts);
        MAccessor* accessor = node->newAccessor(MAccessor::kRead);
        accessor->setFilter(&filter);
        accessor->next();
        accessor->seek(c.position);
        MEvent* landed = accessor->next();
        EXPECT_EQ(landed ? static_cast<LeafEvent*>(landed)->tag : -1, c.tag);
        accessor->release();
    }
}

TEST(MArrayAccessor, AnEventTheArrayRefusesKeepsItsNode)
{
    std::vector<LeafEvent*> events;
    IPtr<MArrayNode> owner = nodeWithStarts({1.0}, &events);
    IPtr<MArrayNode> other = IPtr<MArrayNode>::adopt(new MArrayNode);
    MAccessor* accessor = other->newAccessor(MAccessor::kWrite);
    // Linked in the first node's array already: refused, and still the first node's.
    EXPECT_FALSE(accessor->add(events[0]));
    accessor->release();
    EXPECT_EQ(events[0]->getParentNode(), owner.get());
    EXPECT_EQ(other->getPending(), 0u);
    EXPECT_EQ(other->countEvents(), 0);
}

TEST(MArrayAccessor, AnEventAddedBeforeTheCursorIsNotVisitedAndNoneTwice)
{
    struct Case
    {
        double added;
        std::vector<double> rest; // what next() gives after the add
    };
    const Case cases[] = {{0.5, {2.0}}, {-1.0, {2.0}}, {1.0, {2.0}}, {1.5, {2.0}}, {2.5, {2.0, 2.5}}, {3.0, {2.0, 3.0}}};
    for (const Case& c : cases) {
        for (const bool sorted : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.added << (sorted ? " array" : " list"));
            IPtr<MListNode> list = IPtr<MListNode>::adopt(new MListNode);
            IPtr<MArrayNode> array = nodeWithStarts({0.0, 1.0, 2.0});
            if (!sorted)
                for (double start : {0.0, 1.0, 2.0})
                    list->addEvent(makeLeaf(start));
            MAccessor* accessor = sorted ? array->newAccessor(MAccessor::kWrite) : list->newAccessor(MAccessor::kWrite);
            ASSERT_EQ(accessor->next()->getStart(), 0.0);
            ASSERT_EQ(accessor->next()->getStart(), 1.0);
            ASSERT_TRUE(accessor->add(makeLeaf(c.added)));
            std::vector<double> rest;
            while (MEvent* e = accessor->next())
                rest.push_back(e->getStart());
            accessor->release();
            EXPECT_EQ(rest, c.rest);
        }
    }
}

TEST(MArrayAccessor, RemoveAllReleasesOnlyAcceptedEvents)
{
    struct Late : MEventFilter {
        bool accept(MEvent* e) const override { return e->getStart() >= 2.0; }
    } late;
    IPtr<MArrayNode> node = nodeWithStarts({0, 1, 2, 3});
    MAccessor* accessor = node->newAccessor(MAccessor::kWrite);
    accessor->setFilter(&late);
    EXPECT_TRUE(accessor->removeAll());
    accessor->release();
    ASSERT_EQ(node->countEvents(), 2);
    EXPECT_EQ(node->getArray().eventAt(1)->getStart(), 1.0);
}

// One event of the model: its start and the order in which it went in.
struct Entry
{
    MEvent* event;
    double start;
    int64_t serial;
};

// Checks a node's events against the model: same events, sorted by start, equal starts in the
// order they went in, each naming the node as its parent; and seek/nearest against a scan.
template <class Node>
void expectMatchesModel(Node* node, std::vector<Entry> model, std::mt19937& random)
{
    std::stable_sort(model.begin(), model.end(), [](const Entry& a, const Entry& b) {
        return a.start < b.start || (a.start == b.start && a.serial < b.serial);
    });
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    ASSERT_EQ(accessor->count(), int32_t(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
        MEvent* e = accessor->next();
        ASSERT_EQ(e, model[i].event) << "position " << i;
        ASSERT_EQ(e->getParentNode(), node);
    }
    ASSERT_EQ(accessor->next(), nullptr);
    if (!model.empty()) {
        double position = std::uniform_int_distribution<int32_t>(-2, 60)(random) * 0.5;
        accessor->first();
        accessor->seek(position);
        // The expected cursor: the first of the events of the largest start not after the
        // position, else the first event; a later one of equal starts would hide the earlier
        // ones from the walk that follows.
        size_t expected = 0;
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].start <= position && (i == 0 || model[i].start != model[i - 1].start))
                expected = i;
        ASSERT_EQ(accessor->current(), model[expected].event) << "seek " << position;
    }
    accessor->release();
}

template <class Node>
void runRandomEdits(int32_t edits, uint32_t seed)
{
    std::mt19937 random(seed);
    IPtr<Node> node = IPtr<Node>::adopt(new Node);
    std::vector<Entry> model;
    int64_t serial = 0;
    auto startOf = [&] { return std::uniform_int_distribution<int32_t>(0, 50)(random) * 0.5; };
    for (int32_t step = 0; step < edits; ++step) {
        int32_t what = std::uniform_int_distribution<int32_t>(0, 9)(random);
        if (what < 5 || model.empty()) {
            LeafEvent* e = makeLeaf(startOf());
            ASSERT_TRUE(node->addEvent(e));
            model.push_back({e, e->getStart(), serial++});
        } else if (what < 8) {
            size_t victim = std::uniform_int_distribution<size_t>(0, model.size() - 1)(random);
            MEvent* e = model[victim].event;
            ASSERT_TRUE(node->removeEvent(e));
            ASSERT_EQ(e->getParentNode(), nullptr);
            e->release();
            model.erase(model.begin() + std::ptrdiff_t(victim));
        } else {
            // A move: out, new start, back in (behind the events of its new start).
            size_t moved = std::uniform_int_distribution<size_t>(0, model.size() - 1)(random);
            MEvent* e = model[moved].event;
            ASSERT_TRUE(node->removeEvent(e));
            e->setStart(startOf());
            ASSERT_TRUE(node->addEvent(e));
            model[moved].start = e->getStart();
            model[moved].serial = serial++;
        }
        expectMatchesModel(node.get(), model, random);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

int32_t editCount()
{
    const char* text = std::getenv("VORN_MODEL_EDITS");
    return text ? std::max(1, std::atoi(text)) : 3000;
}

TEST(EventOrder, ThousandsOfRandomEditsKeepTheArrayNodeSorted)
{
    runRandomEdits<MArrayNode>(editCount(), 26);
}

TEST(EventOrder, ThousandsOfRandomEditsKeepTheListNodeSorted)
{
    runRandomEdits<MListNode>(editCount(), 27);
}

} // namespace
} // namespace vorn
