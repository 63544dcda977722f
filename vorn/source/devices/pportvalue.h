// PPortValue, the menu value that offers the registered ports a query finds and shows which of
// them a port of its own is connected to.
#pragma once

#include "gui/values/ustringvalue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class PPort;

// GUI thread. Entry 0 is "Not Connected", then one entry per port found, by display name;
// alias ports (missing ports) are never found. The ports are remembered by their registry
// numbers, so a port gone since the last refresh is answered as none. A value made by the
// constructor follows the registry's change messages (updateAll); a copy does not. A choice made
// in the edit gesture that follows a menu's reading of the texts is an entry of the list as the
// menu read it: it names the port listed there also after the list was rebuilt meanwhile.
class PPortValue : public UStringListValue
{
public:
    VORN_DECLARE_CMCLASS(PPortValue, UStringListValue)

    // The text of entry 0, which the set-up views also store as the device and port names of
    // no connection.
    static constexpr const char* kNotConnected = "Not Connected";
    // Whether a stored device or port name is that of no connection.
    static bool namesNoPort(const char* name);

    // Ports of the direction (PPortQuery's) and type whose class is one of the "|"-separated
    // list. The bound port (null allowed) is kept counted: its registered connection is always
    // offered, also where the query would leave it out, and is the selected entry. Filled at
    // once.
    PPortValue(PPort* bound, int16_t direction, const char* type, const char* classes);
    PPortValue(const PPortValue& other);
    CmObject* clone() const override { return new PPortValue(*this); }

    // Called by the registry for every change message of a port (null: of no single port):
    // refreshes every value made by the constructor that has no bound port or whose bound port
    // is of the changed port's type.
    static void updateAll(PPort* changed, int32_t message);

    // Finds the ports again. With a bound port its registered connection is selected (entry 0
    // without one); without, the port selected before stays selected while it is found (else
    // entry 0). Announces a change only when the entries or the selection changed; no edit.
    void refresh();
    // The port of the selected entry while it is still registered; null for entry 0.
    PPort* getPort() const;
    // Selects the entry of the port (entry 0 for null or a port not listed), without an edit.
    void selectPort(const PPort* port);
    // Leaves out the ports of the "|"-separated classes from now on; finds the ports again.
    void setExcludedClasses(const char* classes);
    // Leaves out that port (not counted) from now on; call refresh to find the ports again.
    void excludePort(const PPort* port) { rejected_.push_back(port); }

    // While editing after a menu read the texts, the entry is one of the list as the menu read
    // it: it is moved to where that port is listed now, and refused (the selection stays, and no
    // edit is reported) when it is no longer.
    void setInt(int32_t value) override;
    void setInt(int32_t value, bool asEdit) override;
    void editInt(int32_t value) override;
    // Steps from the selected entry of the list as it is now.
    void increment() override;
    void decrement() override;
    // Ends the gesture that applies a menu's choice: later choices are of the list as it is then.
    void endEdit(bool success) override;
    // The text of the selected entry. Read with announcements suspended (a menu reading every
    // entry), the list as it is now is the one the menu's choice is read against.
    void getText(String& out) override;

protected:
    ~PPortValue() override;

private:
    // The ports to offer, in entry order.
    std::vector<PPort*> findPorts() const;
    // Selects the entry (see setInt); false when the choice is refused.
    bool choose(int32_t value);

    IPtr<PPort> bound_;
    int16_t direction_;
    std::string type_;
    std::string classes_;
    std::string excluded_;
    std::vector<int32_t> numbers_;
    // The port numbers of the entries when a menu read their texts; empty when no menu's choice
    // is pending.
    std::vector<int32_t> shown_;
    std::vector<const PPort*> rejected_;
};

} // namespace vorn
