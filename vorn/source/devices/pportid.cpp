// PPortID: building and taking apart port identifiers.
#include "devices/pportid.h"

#include "devices/pport.h"
#include "engine/mtrackconnection.h"

#include "base/fstring.h"
#include "base/textconvert.h"

namespace vorn {

// Neither argument may point into this identifier's own text, because that text is cleared before
// they are read.
bool PPortID::build(const char* device, const char* port, bool isInput)
{
    text_.clear();
    if (!device || !*device || !port || !*port)
        return false;
    // Device "Deck" and port "Out 1" with isInput true give "I|Deck|Out 1".
    text_ = isInput ? "I|" : "O|";
    text_ += device;
    text_ += '|';
    text_ += port;
    return true;
}

bool PPortID::fromPort(const PPort& port)
{
    std::string device;
    if (!port.getDeviceName(device)) {
        // Cleared here because build is not reached; a reused object would otherwise keep naming
        // its previous port.
        text_.clear();
        return false;
    }
    return build(device.c_str(), port.getName(), port.isInput());
}

bool PPortID::fromConnection(const MTrackConnection& connection, bool isInput)
{
    if (connection.type != MTrackConnection::kPort) {
        text_.clear();
        return false;
    }
    return build(nameOf(connection.deviceName).c_str(), nameOf(connection.portName).c_str(), isInput);
}

std::string PPortID::nameOf(const ConstString& name)
{
    String text(name);
    // A failed conversion gives an empty name, which build refuses, so fromConnection then fails
    // too.
    if (name.isWide() && !text.toMultiByte(kCodePageUtf8))
        return std::string();
    return std::string(text.text8(), size_t(text.length()));
}

bool PPortID::isValid() const
{
    // Only the prefix is checked: "I|" alone is valid, yet both part getters fail on it.
    return text_.size() >= 2 && (text_[0] == 'I' || text_[0] == 'O') && text_[1] == '|';
}

bool PPortID::getDevicePart(std::string& device) const
{
    const size_t first = text_.find('|');
    const size_t last = text_.rfind('|');
    // With a single bar first equals last, so the text is refused and device stays unchanged. In
    // "I|A|B|Out" the bars are at 1 and 5, and the three characters from 2 give "A|B".
    if (first == std::string::npos || first >= last)
        return false;
    device = text_.substr(first + 1, last - first - 1);
    return true;
}

bool PPortID::getPortPart(std::string& port) const
{
    const size_t first = text_.find('|');
    const size_t last = text_.rfind('|');
    if (first == std::string::npos || first >= last)
        return false;
    // May be empty: "I|A|" succeeds with an empty port name.
    port = text_.substr(last + 1);
    return true;
}

} // namespace vorn
