// PPortValue: the port list from the registry and the selection of the shown connection.
#include "devices/pportvalue.h"

#include "devices/pport.h"
#include "devices/pportquery.h"
#include "devices/pportregistry.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cstring>

namespace vorn {

MetaClass PPortValue::metaClass("PPortValue", nullptr, nullptr, &UStringListValue::metaClass);

PPortValue::PPortValue(PPort* shown, int16_t direction, const char* type, const char* classes)
    : shown_(shown), direction_(direction), type_(type ? type : ""), classes_(classes ? classes : "")
{
    refresh();
}

namespace {

// Calls take for every name of the "|"-separated list.
template <class Take>
void eachClass(const std::string& classes, Take take)
{
    size_t from = 0;
    while (from < classes.size()) {
        const size_t bar = classes.find('|', from);
        const std::string name = classes.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        if (!name.empty())
            take(name.c_str());
        from = bar == std::string::npos ? classes.size() : bar + 1;
    }
}

} // namespace

bool PPortValue::namesNoPort(const char* name) { return name && std::strcmp(name, kNotConnected) == 0; }

void PPortValue::setExcludedClasses(const char* classes)
{
    excluded_ = classes ? classes : "";
    refresh();
}

void PPortValue::refresh()
{
    PPortQuery query(direction_, type_.c_str());
    query.excludeSubType("alias");
    eachClass(classes_, [&](const char* name) { query.includeSubType(name); });
    eachClass(excluded_, [&](const char* name) { query.excludeSubType(name); });
    for (const PPort* port : rejected_)
        query.excludePort(port);
    std::vector<PPort*> ports;
    PPortRegistry::instance().findPorts(query, ports);
    // The current choice is always offered, even a hidden or missing port.
    PPort* connection = shown_ ? shown_->getRegisteredConnection() : nullptr;
    if (connection && std::find(ports.begin(), ports.end(), connection) == ports.end())
        ports.push_back(connection);
    removeAll();
    numbers_.clear();
    add(kNotConnected);
    for (PPort* port : ports) {
        add(port->getDisplayName().c_str());
        numbers_.push_back(port->getNumber());
    }
    selectPort(connection);
}

PPort* PPortValue::getPort() const
{
    const int32_t index = const_cast<PPortValue*>(this)->getInt() - 1;
    if (index < 0 || index >= int32_t(numbers_.size()))
        return nullptr;
    return PPortRegistry::instance().getPortByNumber(numbers_[size_t(index)]);
}

void PPortValue::selectPort(const PPort* port)
{
    int32_t entry = 0;
    for (size_t i = 0; port && i < numbers_.size(); ++i)
        if (numbers_[i] == port->getNumber() && port->hasFlag(PPort::kRegistered)) {
            entry = int32_t(i) + 1;
            break;
        }
    setInt(entry);
}

} // namespace vorn
