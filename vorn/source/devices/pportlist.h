// readPortList and writePortList, a list of ports kept in the user defaults by their
// identifiers.
#pragma once

#include <vector>

namespace vorn {

class PPort;

// The registered, visible ports whose identifiers the section's key holds (a set of "Ports"
// entries, or in the older form a container of texts: device name and port name of each output),
// skipping the others; true when at least one was found. GUI thread.
bool readPortList(std::vector<PPort*>& ports, const char* section, const char* key);
// Stores the ports' identifiers under the key, replacing what was there.
void writePortList(const std::vector<PPort*>& ports, const char* section, const char* key);
// The same for ports chosen among those registered, which cannot have left out a port that is
// not registered now (its device unplugged): the identifiers of such ports that the list held stay
// in it, after the chosen ones. GUI thread.
void writeChosenPortList(const std::vector<PPort*>& chosen, const char* section, const char* key);
// Connects the port to every registered, visible port of the stored list, and to each port of
// it that is not registered as it comes (its device plugged in); true when the list named a
// registered one.
bool connectToPortList(PPort* port, const char* section, const char* key);
// Stores the port's connections as the list.
void writeConnectionsAsPortList(const PPort* port, const char* section, const char* key);

} // namespace vorn
