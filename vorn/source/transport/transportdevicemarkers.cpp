// TransportDevice's marker actions: the marker buttons and commands that locate to the markers of
// the active project's marker track, set them and set the cycle from them.
#include "transport/transportdevice.h"

#include "engine/mmarkertrackevent.h"
#include "gui/menus/gaction.h"
#include "gui/shell/ucommondialog.h"
#include "transport/tgtransport.h"
#include "transport/transportcommands.h"
#include "transport/ttimevalue.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vorn {

namespace {

// Cycle markers this close to a located marker (seconds) set the cycle.
constexpr double kCycleMarkerTolerance = 1e-4;
// Limits the number dialog only; a number written in the command's name is not held to it.
constexpr int32_t kMostMarkers = 2500;

TTime secondsTime(double value)
{
    return TTime(TTimeDomain::secondsDomain(), value);
}

// The marker number written after the command's prefix; false when there is none to read.
bool numberAfter(const std::string& text, size_t prefix, int32_t& number)
{
    const char* digits = text.c_str() + prefix;
    char* end = nullptr;
    // strtol skips leading blanks, so "To Marker 12" read from behind "To Marker" gives 12.
    const long value = std::strtol(digits, &end, 10);
    // Refuses a name with no digits and one with text behind them, such as "To Marker 12a".
    if (end == digits || *end != '\0')
        return false;
    // Values too large are cut to INT32_MAX and negative ones become 0, which performMarkerCommand
    // does not pass on to an action.
    number = value > INT32_MAX ? INT32_MAX : value < 0 ? 0 : int32_t(value);
    return true;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

// The device holds a reference to its source. Null is allowed and leaves it without one.
void TransportDevice::setMarkerSource(IMarkerTrack* source)
{
    if (source == markerSource_)
        return;
    // The new source is referenced before the old one is released, in case the old one holds the
    // last other reference to it.
    if (source)
        source->addRef();
    if (markerSource_)
        markerSource_->release();
    markerSource_ = source;
}

// Sets the locators from a cycle marker that starts at the given place, provided the switch is on.
// The ranges come from MMarkerTrackEvent, so a source of another type is passed over.
void TransportDevice::followCycleMarkerAt(double seconds)
{
    if (!intOf(kSetCycleOnLocateMarker))
        return;
    auto* track = dynamic_cast<MMarkerTrackEvent*>(markerSource_);
    if (!track)
        return;
    // The loop does not end at a match: if several cycle markers start here, the last one decides
    // the locators.
    for (const auto& [start, end] : track->getCycleMarkerRanges())
        if (std::fabs(start - seconds) <= kCycleMarkerTolerance)
            setLocators(secondsTime(start), secondsTime(end), false);
}

void TransportDevice::gotoNeighbourMarker(bool next)
{
    if (!markerSource_)
        return;
    double at = getDisplayPosition();
    // The variable goes in as the displayed position and comes back as the neighbour's time. With
    // no neighbour left, next goes to the end and previous to 0.
    if (!markerSource_->findNeighbour(next ? 0 : 1, at)) {
        if (next) {
            // As the command: the application may take it first.
            IPtr<GAction> end = IPtr<GAction>::adopt(new GAction(TransportCommands::kCategory, "Goto End"));
            performCommand(end.get(), end->getName());
        } else {
            locate(secondsTime(0.0));
        }
        return;
    }
    followCycleMarkerAt(at);
    locate(secondsTime(at));
}

// A number without a marker is tried as a cycle marker; if there is none of that number either,
// nothing moves.
void TransportDevice::gotoMarker(int32_t id)
{
    if (!markerSource_)
        return;
    double at = 0.0;
    if (!markerSource_->getMarker(id, at)) {
        gotoCycleMarker(id);
        return;
    }
    followCycleMarkerAt(at);
    locate(secondsTime(at));
}

void TransportDevice::gotoCycleMarker(int32_t id)
{
    double start = 0.0;
    double end = 0.0;
    if (!markerSource_ || !markerSource_->getCycleMarker(id, start, end))
        return;
    followCycleMarkerAt(start);
    locate(secondsTime(start));
}

// Sets the locators whatever the state of the follow switch, and does not locate, in contrast to
// gotoCycleMarker.
void TransportDevice::recallCycleMarker(int32_t id)
{
    double start = 0.0;
    double end = 0.0;
    if (markerSource_ && markerSource_->getCycleMarker(id, start, end))
        setLocators(secondsTime(start), secondsTime(end), false);
}

void TransportDevice::setMarkerHere(int32_t id)
{
    if (markerSource_)
        markerSource_->setMarker(getDisplayPosition(), id);
}

// Answers kNoMarkerCommand for names that are not its own, so that performCommand can go on. None
// of the four prefixes begins another, so their order in the table does not matter.
int32_t TransportDevice::performMarkerCommand(const std::string& text)
{
    // The numbered commands: the prefix, the number dialog's title for "... X", and the action.
    struct Numbered
    {
        const char* prefix;
        const char16_t* title;
        void (TransportDevice::*action)(int32_t);
    };
    static constexpr Numbered kNumbered[] = {
        {"To Marker", u"To Marker:", &TransportDevice::gotoMarker},
        {"To Cycle Marker", u"To Cycle Marker:", &TransportDevice::gotoCycleMarker},
        {"Recall Cycle Marker", u"Recall Cycle Marker:", &TransportDevice::recallCycleMarker},
        {"Set Marker", nullptr, &TransportDevice::setMarkerHere},
    };
    for (const Numbered& command : kNumbered) {
        if (!startsWith(text, command.prefix))
            continue;
        // Without a marker track the answer is 0 before a dialog can open.
        if (!markerSource_)
            return 0;
        const size_t prefix = std::strlen(command.prefix);
        int32_t number = 0;
        // Set Marker has no title and so no dialog: "Set Marker X" falls through to numberAfter,
        // which refuses the X.
        if (command.title && text == std::string(command.prefix) + " X") {
            number = askNumber(command.title, command.title, 1, 1, kMostMarkers);
            if (number == 0)
                return -1;
        } else if (!numberAfter(text, prefix, number)) {
            return 0;
        }
        // Number 0 reaches no action. "To Marker 0" still answers 1, while "Set Marker 0" answers
        // 0.
        if (number > 0)
            (this->*command.action)(number);
        else if (!command.title)
            return 0;
        return 1;
    }
    if (text == "Play until Next Marker") {
        double at = getDisplayPosition();
        if (!markerSource_ || !markerSource_->findNeighbour(0, at))
            return 1;
        if (TGTransport* global = transport()) {
            // The stop point is set before the start. A transport that is already running is not
            // started again and only gets the stop point.
            global->setAutoStop(at, true);
            if (!transportRunsOrStarts())
                press(kStart);
        }
        return 1;
    }
    if (text == "Insert Marker") {
        // Passes -1 in place of a marker number, as the cycle marker below does.
        setMarkerHere(-1);
        return 1;
    }
    if (text == "Insert Cycle Marker") {
        if (markerSource_)
            markerSource_->setCycleMarker(timeValue(kCycleLeftTime)->getTime().getSeconds(),
                                          timeValue(kCycleRightTime)->getTime().getSeconds(), -1);
        return 1;
    }
    return kNoMarkerCommand;
}

} // namespace vorn
