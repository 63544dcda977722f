// Tests of the standard port order: each criterion on its own, the chain, and the ordered
// insertion that keeps equal ports in the order they came.
#include "devices/pportcomparer.h"

#include "devices/pport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

template <class Base>
class SortedPort : public Base
{
public:
    SortedPort(const char* name, const char* type, const char* subType) : Base(nullptr, name), type_(type), subType_(subType)
    {
    }
    const char* getType() const override { return type_; }
    const char* getSubType() const override { return subType_; }

private:
    const char* type_;
    const char* subType_;
};

struct PortSpec
{
    bool input;
    const char* type;
    const char* subType;
};

// An input of the system emits what it receives: it is a source, an output a sink.
IPtr<PPort> makePort(const PortSpec& spec, const char* name = "port")
{
    IPtr<PPort> port = spec.input ? IPtr<PPort>::adopt(new SortedPort<POutput>(name, spec.type, spec.subType))
                                  : IPtr<PPort>::adopt(new SortedPort<PInput>(name, spec.type, spec.subType));
    EXPECT_EQ(port->isInput(), spec.input);
    return port;
}

TEST(PPortComparer, EachCriterionAndTheStandardChainOrderTwoPorts)
{
    struct Case
    {
        PortSpec a;
        PortSpec b;
        int32_t direction;
        int32_t type;
        int32_t subType;
        int32_t standard;
    };
    const Case cases[] = {
        // The input first whatever the types.
        {{true, "midi", "side"}, {false, "audio", "system"}, -1, 1, 1, -1},
        {{false, "audio", "system"}, {true, "midi", "side"}, 1, -1, -1, 1},
        // Types equal ignoring case; otherwise byte by byte, a missing type as the empty text.
        {{false, "Audio", "system"}, {false, "audio", "System"}, 0, 0, 0, 0},
        {{false, "audio", "system"}, {false, "midi", "system"}, 0, -1, 0, -1},
        {{false, "audio", "system"}, {false, "Midi", "system"}, 0, 1, 0, 1},
        {{false, nullptr, "system"}, {false, "audio", "system"}, 0, -1, 0, -1},
        {{false, nullptr, "system"}, {false, nullptr, "system"}, 0, 0, 0, 0},
        // Subtypes of the fixed list by their place in it, not by their texts.
        {{false, "audio", "system"}, {false, "audio", "merged"}, 0, 0, 1, 1},
        {{false, "audio", "Side"}, {false, "audio", "virtual"}, 0, 0, 1, 1},
        {{false, "audio", "proxy"}, {false, "audio", "EXTERN"}, 0, 0, -1, -1},
        // A subtype outside the list against one in it: the texts byte by byte.
        {{false, "audio", "alias"}, {false, "audio", "merged"}, 0, 0, -1, -1},
        {{false, "audio", "zone"}, {false, "audio", "merged"}, 0, 0, 1, 1},
        {{false, "audio", nullptr}, {false, "audio", "merged"}, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        const IPtr<PPort> a = makePort(c.a);
        const IPtr<PPort> b = makePort(c.b);
        const std::string what = std::string(c.a.type ? c.a.type : "-") + "/" + (c.a.subType ? c.a.subType : "-") + " vs "
                                 + (c.b.type ? c.b.type : "-") + "/" + (c.b.subType ? c.b.subType : "-");
        EXPECT_EQ(PPortDirectionComparer::instance().compare(*a, *b), c.direction) << what;
        EXPECT_EQ(PPortTypeComparer::instance().compare(*a, *b), c.type) << what;
        EXPECT_EQ(PPortSubTypeComparer::instance().compare(*a, *b), c.subType) << what;
        EXPECT_EQ(PStdPortSorterComparer::compare(*a, *b), c.standard) << what;
        using Key = PPortSorterT<PStdPortSorterComparer>;
        EXPECT_EQ(Key(a) == Key(b), c.standard == 0) << what;
        EXPECT_EQ(Key(a) < Key(b), c.standard < 0) << what;
        EXPECT_EQ(Key(a) > Key(b), c.standard > 0) << what;
    }
}

TEST(PPortSorterT, InsertingKeepsEqualPortsInTheirOrderAndSortsTheOthers)
{
    const IPtr<PPort> ports[] = {
        makePort({false, "midi", "system"}, "midi out 1"), makePort({false, "audio", "system"}, "audio out system"),
        makePort({false, "midi", "SYSTEM"}, "midi out 2"), makePort({true, "midi", "system"}, "midi in"),
        makePort({false, "audio", "merged"}, "audio out merged"), makePort({false, "midi", "System"}, "midi out 3"),
    };
    std::vector<PPortSorterT<PStdPortSorterComparer>> keys;
    for (const IPtr<PPort>& port : ports)
        PPortSorterT<PStdPortSorterComparer>::insertOrdered(keys, port);
    std::vector<std::string> names;
    for (const auto& key : keys)
        names.push_back(key.getPort()->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"midi in", "audio out merged", "audio out system", "midi out 1",
                                               "midi out 2", "midi out 3"}));
}

} // namespace
} // namespace vorn
