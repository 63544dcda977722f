// PPortValue: the port list from the registry and the selection of the shown connection.
#include "devices/pportvalue.h"

#include "devices/pdevicenode.h"
#include "devices/pport.h"
#include "devices/pportquery.h"
#include "devices/pportregistry.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>

namespace vorn {

MetaClass PPortValue::metaClass("PPortValue", nullptr, nullptr, &UStringListValue::metaClass);

namespace {

// Every value made by the constructor, in the order made, and the place in that order of each,
// so that a value is found or let go without a walk of all the others; never destroyed, so that
// a value released at exit still finds it.
struct LiveValues
{
    std::map<uint64_t, PPortValue*> inOrder;
    std::unordered_map<const PPortValue*, uint64_t> places;
    uint64_t next = 0;
};

LiveValues& portValues()
{
    static auto* values = new LiveValues;
    return *values;
}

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

PPortValue::PPortValue(PPort* bound, int16_t direction, const char* type, const char* classes)
    : bound_(bound), direction_(direction), type_(type ? type : ""), classes_(classes ? classes : "")
{
    LiveValues& values = portValues();
    values.inOrder.emplace(values.next, this);
    values.places.emplace(this, values.next++);
    refresh();
}

PPortValue::PPortValue(const PPortValue& other) = default;

PPortValue::~PPortValue()
{
    LiveValues& values = portValues();
    const auto place = values.places.find(this);
    if (place == values.places.end())
        return; // a copy
    values.inOrder.erase(place->second);
    values.places.erase(place);
}

bool PPortValue::namesNoPort(const char* name) { return name && std::strcmp(name, kNotConnected) == 0; }

void PPortValue::updateAll(PPort* changed, int32_t)
{
    // A refresh may lead a dependent to change ports again, which comes back here: that change,
    // of a port of any type, is taken by one more pass over all the values once this one is done.
    static bool updating = false;
    static bool again = false;
    if (updating) {
        again = true;
        return;
    }
    // Cleared however the passes end, also by an exception out of a refresh.
    struct Running {
        Running() { updating = true; }
        ~Running() { updating = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running;
    do {
        again = false;
        const LiveValues& live = portValues();
        std::vector<PPortValue*> values;
        values.reserve(live.inOrder.size());
        for (const auto& [place, value] : live.inOrder)
            values.push_back(value);
        for (PPortValue* value : values) {
            if (live.places.count(value) == 0)
                continue; // gone during this pass
            if (changed && value->bound_ && !value->bound_->isType(changed->getType()))
                continue;
            IPtr<PPortValue> keep(value); // a dependent told of the change may let it go
            value->refresh();
        }
        changed = nullptr;
    } while (again);
}

void PPortValue::setExcludedClasses(const char* classes)
{
    excluded_ = classes ? classes : "";
    refresh();
}

std::vector<PPort*> PPortValue::findPorts() const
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
    if (PPort* connection = bound_ ? bound_->getRegisteredConnection() : nullptr)
        if (std::find(ports.begin(), ports.end(), connection) == ports.end())
            ports.push_back(connection);
    return ports;
}

void PPortValue::refresh()
{
    const std::vector<PPort*> ports = findPorts();
    const PPort* selected = bound_ ? bound_->getRegisteredConnection() : getPort();
    bool same = count() == int32_t(ports.size()) + 1 && numbers_.size() == ports.size();
    for (size_t i = 0; same && i < ports.size(); ++i)
        same = numbers_[i] == ports[i]->getNumber() &&
               String(getString(int32_t(i) + 1)) == deviceNameText(ports[i]->getDisplayName().c_str());
    if (same) {
        selectPort(selected);
        return;
    }
    // One announcement for the whole rebuild, so that no dependent sees a half-made list.
    const bool silent = hasFlag(kNotifySuspended);
    setNotify(false);
    removeAll();
    numbers_.clear();
    add(kNotConnected);
    for (PPort* port : ports) {
        add(deviceNameText(port->getDisplayName().c_str()).text16());
        numbers_.push_back(port->getNumber());
    }
    selectPort(selected);
    setNotify(!silent);
    changed(kMsgChanged);
}

bool PPortValue::choose(int32_t value)
{
    const int32_t index = value - 1;
    if (isEditing() && shown_ != numbers_ && index >= 0 && index < int32_t(shown_.size())) {
        const auto now = std::find(numbers_.begin(), numbers_.end(), shown_[size_t(index)]);
        if (now == numbers_.end())
            return false;
        value = int32_t(now - numbers_.begin()) + 1;
    }
    UStringListValue::setInt(value);
    return true;
}

void PPortValue::setInt(int32_t value) { choose(value); }

void PPortValue::setInt(int32_t value, bool asEdit)
{
    if (choose(value) && asEdit)
        edited();
}

void PPortValue::editInt(int32_t value)
{
    if (choose(value))
        edited();
}

void PPortValue::increment()
{
    shown_.clear();
    UStringListValue::increment();
}

void PPortValue::decrement()
{
    shown_.clear();
    UStringListValue::decrement();
}

void PPortValue::endEdit(bool success)
{
    shown_.clear();
    UStringListValue::endEdit(success);
}

void PPortValue::getText(String& out)
{
    // A menu steps through the entries with announcements suspended; a redraw of the value's
    // control reads only the selected text and leaves the menu's list alone.
    if (hasFlag(kNotifySuspended))
        shown_ = numbers_;
    UStringListValue::getText(out);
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
    UStringListValue::setInt(entry);
}

} // namespace vorn
