// PDeviceNode: display names, the lookup by display name and the modified state of a subtree.
#include "devices/pdevicenode.h"

#include "base/classfactory.h"
#include "base/textconvert.h"

#include <cstring>

namespace vorn {

namespace {
// Converts device names between UTF-8 and the program's text, and gives tree nodes their display
// name, upward queries and modified state. The name functions test for plain ASCII and valid UTF-8
// before they convert, so that 8-bit names from the system code page are left alone. The node
// methods walk parents or children recursively and step only onto nodes whose type is PDeviceNode,
// which is what makes their static casts valid.
bool isUtf8(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    while (left > 0) {
        const int32_t length = validUtf8Length(bytes, left);
        if (length == 0)
            return false;
        bytes += length;
        left -= size_t(length);
    }
    return true;
}
} // namespace

FString deviceNameText(const char* utf8)
{
    FString name(utf8 ? utf8 : "");
    // A null name has become empty text, which is ASCII, so isUtf8 and assignUtf8 are not reached
    // with null.
    if (!name.isAsciiOnly() && isUtf8(utf8))
        name.assignUtf8(utf8);
    return name;
}

std::string deviceNameUtf8(const ConstString& text)
{
    String utf8(text);
    if (!utf8.toMultiByte(kCodePageUtf8))
        return {};
    return utf8.text8();
}

std::string deviceNameInSystemCodePage(const char* utf8)
{
    if (!utf8 || FString(utf8).isAsciiOnly() || !isUtf8(utf8))
        return {};
    String text;
    text.assignUtf8(utf8);
    std::string bytes;
    // In code page 1252 the UTF-8 bytes C3 A4 are one character and give the single byte E4, which
    // is not UTF-8 and is returned. The four bytes C3 83 C2 A4 give C3 A4, which is UTF-8, so the
    // result is empty.
    for (const char16_t* unit = text.text16(); *unit; ++unit) {
        char byte = 0;
        if (!narrowSystemChar(*unit, byte))
            return {};
        bytes += byte;
    }
    // Bytes that are UTF-8 themselves the document keeps as they are: no name came back so.
    return isUtf8(bytes.c_str()) ? std::string() : bytes;
}

MetaClass PDeviceNode::metaClass("PDeviceNode", nullptr, nullptr, &FNode::metaClass);

PDeviceNode::PDeviceNode(const char* identifierName, const char* displayName, FNode* parent)
    : FNode(identifierName, parent),
      displayName_(displayName ? displayName : (identifierName ? identifierName : "")),
      className_(identifierName ? identifierName : "")
{
}

// The modified state is copied too, so a clone of a modified node starts out modified.
PDeviceNode::PDeviceNode(const PDeviceNode& other)
    : FNode(other),
      displayName_(other.displayName_),
      className_(other.className_),
      nodeFlags_(other.nodeFlags_),
      modified_(other.modified_)
{
}

FNode* PDeviceNode::findChild(const char* name) const
{
    if (FNode* child = FNode::findChild(name))
        return child;
    // Tested before the second search because a std::string must not be compared with a null
    // pointer.
    if (!name)
        return nullptr;
    for (int32_t i = 0; i < countChildren(); ++i) {
        FNode* child = childAt(i);
        if (child && child->isTypeOf("PDeviceNode") &&
            static_cast<PDeviceNode*>(child)->displayName_ == name)
            return child;
    }
    return nullptr;
}

// Nothing here answers true by itself: some ancestor's override has to, and a parent of another
// type ends the walk with false.
bool PDeviceNode::isSwitchedOn() const
{
    FNode* parent = getParent();
    return parent && parent->isTypeOf("PDeviceNode") && static_cast<PDeviceNode*>(parent)->isSwitchedOn();
}

PDevice* PDeviceNode::getOwnerDevice()
{
    FNode* parent = getParent();
    if (!parent || !parent->isTypeOf("PDeviceNode"))
        return nullptr;
    return static_cast<PDeviceNode*>(parent)->getOwnerDevice();
}

// Stops at the first modified node. Children of other types are skipped with all that is below
// them, just as clearModifiedDeep skips them.
bool PDeviceNode::isModifiedDeep() const
{
    if (modified_)
        return true;
    for (int32_t i = 0; i < countChildren(); ++i) {
        FNode* child = childAt(i);
        if (child && child->isTypeOf("PDeviceNode") && static_cast<PDeviceNode*>(child)->isModifiedDeep())
            return true;
    }
    return false;
}

void PDeviceNode::clearModifiedDeep()
{
    modified_ = false;
    for (int32_t i = 0; i < countChildren(); ++i) {
        FNode* child = childAt(i);
        if (child && child->isTypeOf("PDeviceNode"))
            static_cast<PDeviceNode*>(child)->clearModifiedDeep();
    }
}

} // namespace vorn
