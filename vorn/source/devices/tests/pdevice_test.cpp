// Tests of device nodes and the device base: display names, ports by type, channels and the
// device class.
#include "devices/pdevice.h"

#include "devices/pdevicenode.h"
#include "devices/pport.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Checks how device nodes and devices keep children, ports and channels, each test building its
// own small tree and reading it back through the public calls. Ports go in through addInput or
// addOutput, whose second argument decides whether PPortRegistry learns of them too; the removal
// tests then follow a port out of its device, the registry and its connections. The registry is
// one shared instance, so registered ports must leave it again. TypedInput lets a test pick the
// type text that the lookups by type compare.
class TypedInput : public PInput
{
public:
    TypedInput(FNode* owner, const char* name, const char* type) : PInput(owner, name), type_(type) {}
    const char* getType() const override { return type_; }

private:
    // Only the pointer is kept, so the text must outlive the port; the tests pass string literals.
    const char* type_;
};

TEST(PDeviceNode, ShowsItsIdentifierWithoutADisplayNameAndIsFoundByEither)
{
    auto root = IPtr<PDeviceNode>::adopt(new PDeviceNode("Root"));
    auto* child = new PDeviceNode("Child", "Shown", root.get());
    ASSERT_TRUE(root->addChild(child));
    EXPECT_STREQ(root->getDeviceNodeName(), "Root");
    EXPECT_STREQ(root->getClassNameText(), "Root");
    EXPECT_EQ(root->findChild("Child"), child);
    EXPECT_EQ(root->findChild("Shown"), child);
    EXPECT_EQ(root->findChild("Other"), nullptr);
    // No PDevice stands above this child, as the root is a plain node.
    EXPECT_EQ(child->getOwnerDevice(), nullptr);
    EXPECT_FALSE(root->isModifiedDeep());
    // The mark is set on the child and seen from the root, so the deep query looks down the tree,
    // and clearing from the root reaches the child too.
    child->markModified();
    EXPECT_TRUE(root->isModifiedDeep());
    root->clearModifiedDeep();
    EXPECT_FALSE(child->isModifiedDeep());
}

TEST(PDeviceNode, ANameReadBackAsItsCodePageCharactersGivesTheBytesItHadThere)
{
    const struct
    {
        const char* utf8;
        // Expected result, where empty means there is no separate code page form. In the first
        // case the UTF-8 pair C3 89 is U+00C9 and becomes the single byte C9.
        const char* bytes;
    } cases[] = {
        {"Sortie \xC3\x89\xC3\xBF", "Sortie \xC9\xFF"}, // Latin-1 letters
        {"Out \xE2\x82\xAC", "Out \x80"},                  // the code page's euro sign
        {"Plain", ""},                                       // ASCII has no other form
        {"\xE4\xB8\xAD", ""},                                // a character the code page lacks
        {"Cr\xE9" "ation", ""},                             // not UTF-8: bytes already
        {"Out \xC3\x83\xC2\xA4", ""},                        // its bytes are UTF-8 ("\xC3\xA4")
    };
    for (const auto& c : cases)
        EXPECT_EQ(deviceNameInSystemCodePage(c.utf8), c.bytes) << c.utf8;
    EXPECT_EQ(deviceNameInSystemCodePage(nullptr), "");
}

TEST(PDevice, PortsByIndexAndTypeIgnoringCase)
{
    auto device = IPtr<PDevice>::adopt(new PDevice("Ports"));
    EXPECT_EQ(device->countInputs(), 0);
    EXPECT_EQ(device->getInput(0), nullptr);
    const char* types[] = {"audio", "midi", "MIDI", "midi"};
    PPort* made[4] = {};
    for (int i = 0; i < 4; ++i) {
        made[i] = new TypedInput(device.get(), types[i], types[i]);
        ASSERT_TRUE(device->addInput(made[i], false));
    }
    EXPECT_EQ(device->countInputs(), 4);
    EXPECT_EQ(device->countInputs("midi"), 3);
    // An index with a type counts matching ports only: "midi" matches made[1], made[2] and
    // made[3], so index 1 is made[2] and index 3 is past the end.
    EXPECT_EQ(device->getInput(1, "midi"), made[2]);
    EXPECT_EQ(device->getInput(3, "midi"), nullptr);
    // Names are compared with case, unlike types: made[1] is named "midi" and comes first, yet
    // made[2] is found.
    EXPECT_EQ(device->findInput("MIDI"), made[2]);
    EXPECT_EQ(device->findPort("Ports", "audio", true), made[0]);
    EXPECT_EQ(device->findPort("Other", "audio", true), nullptr);
    EXPECT_EQ(device->findPort(nullptr, "audio", false), nullptr);
}

TEST(PDevice, RemovedRegisteredPortIsDisconnectedAndUnregistered)
{
    auto device = IPtr<PDevice>::adopt(new PDevice("Owner"));
    auto* input = new TypedInput(device.get(), "in", "audio");
    ASSERT_TRUE(device->addInput(input, true));
    ASSERT_TRUE(input->hasFlag(PPort::kRegistered));
    auto source = IPtr<PPort>::adopt(new POutput(nullptr, "src"));
    ASSERT_TRUE(input->connect(source.get()));
    // Read before the removal, because the input may be gone afterwards; the later checks use only
    // this number and the source.
    const int32_t number = input->getNumber();
    ASSERT_EQ(PPortRegistry::instance().getPortByNumber(number), input);
    ASSERT_TRUE(device->removeInput(input));
    EXPECT_EQ(source->countConnections(), 0);
    EXPECT_EQ(PPortRegistry::instance().getPortByNumber(number), nullptr);
    // An output that was never added to the device is refused.
    EXPECT_FALSE(device->removeInput(source.get()));
}

// A list that shows ports (a dialog's) keeps a port that its device removed, its hardware
// unplugged, and the device may go before the list does: the port then belongs to no device and
// names none, whether the device removed it or went with it.
TEST(PDevice, APortKeptPastItsRemovalOrItsDeviceBelongsToNone)
{
    for (const bool removedFirst : {true, false}) {
        SCOPED_TRACE(removedFirst ? "removed, then the device went" : "gone with the device");
        auto device = IPtr<PDevice>::adopt(new PDevice("Unplugged Owner"));
        auto* output = new POutput(device.get(), "out");
        ASSERT_TRUE(device->addOutput(output, true));
        // This second reference keeps the port alive once the device lets go of it.
        IPtr<PPort> kept(output);
        std::string name;
        // Succeeds while the device owns the port, so the failure below comes from losing the
        // owner.
        ASSERT_TRUE(kept->getDeviceName(name));
        if (removedFirst) {
            ASSERT_TRUE(device->removeOutput(output));
        }
        device = nullptr;
        EXPECT_EQ(kept->getOwner(), nullptr);
        EXPECT_FALSE(kept->getDeviceName(name));
        PPortID id;
        EXPECT_FALSE(kept->getPortID(id));
    }
}

TEST(PDevice, ChannelsLiveInOneChannelsNode)
{
    auto device = IPtr<PDevice>::adopt(new PDevice("Mixer"));
    EXPECT_FALSE(device->removeChannel(nullptr));
    auto* first = new PDeviceNode("One");
    auto* second = new PDeviceNode("Two");
    ASSERT_TRUE(device->addChannel(first));
    ASSERT_TRUE(device->addChannel(second));
    // Both channels share one container node, which is the device's only child.
    EXPECT_EQ(device->countChildren(), 1);
    ASSERT_NE(device->getChannelNode(), nullptr);
    EXPECT_STREQ(device->getChannelNode()->getName(), "Channels");
    EXPECT_EQ(device->countChannels(), 2);
    EXPECT_EQ(device->getChannel(1), second);
    EXPECT_EQ(device->getChannelIndex(first), 0);
    auto foreign = IPtr<PDeviceNode>::adopt(new PDeviceNode("Foreign"));
    EXPECT_EQ(device->getChannelIndex(foreign.get()), -1);
    // The search for the owner climbs through the "Channels" node to the device.
    EXPECT_EQ(first->getOwnerDevice(), device.get());
    ASSERT_TRUE(device->removeChannel(first));
    // After removeChannel the caller has a reference to drop, whereas the tests release nothing
    // after removeInput.
    first->release();
    EXPECT_EQ(device->countChannels(), 1);
}

TEST(PDevice, DeviceClassDefaultsAndClears)
{
    auto device = IPtr<PDevice>::adopt(new PDevice("D"));
    EXPECT_STREQ(device->getDeviceClass(), "Device Class");
    device->setDeviceClass("Remote");
    EXPECT_STREQ(device->getDeviceClass(), "Remote");
    device->setDeviceClass("Device Class");
    EXPECT_STREQ(device->getDeviceClass(), "Device Class");
    // A device counts as its own owner device.
    EXPECT_EQ(device->getOwnerDevice(), device.get());
}

} // namespace
} // namespace vorn
