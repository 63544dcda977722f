// PDeviceNode, the common base of every node of the studio's device tree: a named tree node
// with a display name, a class name and node flags.
#pragma once

#include "base/fstring.h"
#include "collect/fnode.h"

#include <cstdint>
#include <string>

namespace vorn {

class IAutomationProcessor;
class IDeviceNodeAutomation;
class PDevice;
class UValue;

// Device, port and channel names hold the UTF-8 the system gives them. The name as the program's
// text: plain ASCII stays 8-bit, as earlier files hold it; any other name becomes 16-bit text of
// the same characters. Bytes that are not UTF-8 (an earlier file's 8-bit name) stay 8-bit, read in
// the system code page as before.
FString deviceNameText(const char* utf8);
// The UTF-8 such a name holds for a text of either width (an 8-bit text is in the system code
// page).
std::string deviceNameUtf8(const ConstString& text);
// An attribute document writes an 8-bit name that is not UTF-8 as the characters its bytes have
// in the system code page, the form it also gives a UTF-8 name of those characters, and reads
// both back as those characters. The bytes such a name had, for a UTF-8 name read so: its
// characters in the system code page; empty for an ASCII name, a text that is not UTF-8, a
// character the code page lacks and bytes that are UTF-8 (a document keeps those as they are).
std::string deviceNameInSystemCodePage(const char* utf8);

// GUI thread.
class PDeviceNode : public FNode
{
public:
    VORN_DECLARE_CMCLASS(PDeviceNode, FNode)

    // Flag bits the studio and the device classes use.
    enum NodeFlags : uint32_t
    {
        kHideNameInTitles = 0x02,
        kInactiveSlot = 0x04,
        kAutomationOwner = 0x08,
        kChildrenInSetup = 0x20,
        kFrozen = 0x40,
        kBuiltIn = 0x100,
        // The device's state is stored with the project.
        kStoredWithProject = 0x200,
        kActivationFailed = 0x800,
        // The studio's modified test takes the device into account.
        kTracksModified = 0x1000,
    };

    // The class name is the identifier name; without a display name the node shows the
    // identifier name.
    PDeviceNode(const char* identifierName = nullptr, const char* displayName = nullptr, FNode* parent = nullptr);
    PDeviceNode(const PDeviceNode& other);

    CmObject* clone() const override { return new PDeviceNode(*this); }

    // An identifier name first, then the first device-node child with that display name.
    FNode* findChild(const char* name) const override;

    // Asks the parent; false at the root.
    virtual bool isSwitchedOn() const;
    // Asks the parent; null at the root. A device answers itself.
    virtual PDevice* getOwnerDevice();
    virtual void setDeviceNodeName(const char* name) { displayName_ = name ? name : ""; }
    virtual const char* getDeviceNodeName() const { return displayName_.c_str(); }
    virtual void resetNode() {}
    // The node's value with the tag (its name value has tag 1024); null when it has none. No
    // reference for the caller.
    virtual UValue* getValueByTag(int32_t tag) const { return nullptr; }
    // The value its controller offers under the name ("mixerIndex": the node's index in the
    // mixer); null when none. No reference for the caller.
    virtual UValue* getControllerValue(const char* name) const { return nullptr; }

    // The automation the node plays (not counted; null: none). Nodes that play no automation
    // ignore it.
    virtual void setAutomation(IDeviceNodeAutomation* automation) {}
    // What plays the node's automation; null for nodes that play none.
    virtual IAutomationProcessor* getAutomationProcessor() { return nullptr; }
    // The node's automation read and write switches, set by its automation; nodes without them
    // ignore them.
    virtual void setReadEnabled(bool on) {}
    virtual void setWriteEnabled(bool on) {}

    const char* getClassNameText() const { return className_.c_str(); }
    uint32_t getNodeFlags() const { return nodeFlags_; }
    void setNodeFlags(uint32_t flags) { nodeFlags_ = flags; }
    void setNodeFlag(uint32_t flag, bool on) { nodeFlags_ = on ? (nodeFlags_ | flag) : (nodeFlags_ & ~flag); }
    void markModified() { modified_ = true; }
    // The node or any node below it is modified.
    bool isModifiedDeep() const;
    void clearModifiedDeep();

protected:
    ~PDeviceNode() override = default;

private:
    std::string displayName_;
    std::string className_;
    uint32_t nodeFlags_ = 0;
    bool modified_ = false;
};

} // namespace vorn
