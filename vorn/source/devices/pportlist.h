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
// Connects the port to every port of the stored list; true when the list named one.
bool connectToPortList(PPort* port, const char* section, const char* key);
// Stores the port's connections as the list.
void writeConnectionsAsPortList(const PPort* port, const char* section, const char* key);

} // namespace vorn
