// PPortID, the text that names a port independently of the objects alive at a moment:
// "I" or "O", "|", the device name, "|", the port name.
#pragma once

#include <string>

namespace vorn {

class ConstString;
class MTrackConnection;
class PPort;

// The letter is the direction in the user's sense: "I" for a port that brings events into the
// system. A device name may contain "|", a port name may not. Compared as whole texts.
class PPortID
{
public:
    PPortID() = default;
    explicit PPortID(const char* text) : text_(text ? text : "") {}

    // False, with the identifier empty, when the device or the port name is null or empty.
    bool build(const char* device, const char* port, bool isInput);
    // build with the port's device name, name and direction; false when either name is empty.
    bool fromPort(const PPort& port);
    // build with the device and port names of a connection record naming a port (kPort); false,
    // with the identifier empty, for any other kind or an empty name.
    bool fromConnection(const MTrackConnection& connection, bool isInput);
    // The UTF-8 form of a device, port or channel name a record holds: an 8-bit name as it is
    // (the system names its devices and ports in UTF-8), a 16-bit one, as a project document
    // gives a name beyond ASCII back, converted.
    static std::string nameOf(const ConstString& name);

    bool isValid() const;
    bool isInput() const { return isValid() && text_[0] == 'I'; }
    // The text between the first and the last "|"; false when there is none between them.
    bool getDevicePart(std::string& device) const;
    // The text after the last "|"; false under the same condition.
    bool getPortPart(std::string& port) const;

    const std::string& text() const { return text_; }
    bool isEmpty() const { return text_.empty(); }
    bool operator==(const PPortID& other) const { return text_ == other.text_; }

private:
    std::string text_;
};

} // namespace vorn
