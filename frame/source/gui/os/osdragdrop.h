// Drag and drop with other programs at the windowing layer: the data another program drags, the
// receiver of drags that come from other programs, and a drag of ours over other programs.
#pragma once

#include "base/rect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class OsWindow;
struct OsClipboardContent;

// Drop effects, as bits (the same values as the drop effects of the data exchange).
namespace OsDropEffect {
constexpr uint32_t kNone = 0;
constexpr uint32_t kCopy = 1;
constexpr uint32_t kMove = 2;
constexpr uint32_t kLink = 4;
} // namespace OsDropEffect

// The data of another program's drag, read format (selection target) by format. Valid while the
// drag lasts: afterwards every read fails. GUI thread.
class OsDragData
{
public:
    virtual ~OsDragData() = default;

    // Tells one drag from the next.
    virtual uint64_t identity() const = 0;
    virtual const std::vector<std::string>& formats() const = 0;
    bool offers(const std::string& format) const;
    // The bytes of the format; false when it is not offered, the drag has ended or the other
    // program does not answer in time.
    virtual bool data(const std::string& format, std::vector<uint8_t>& bytes) = 0;
};

// Hears of the drags of other programs over the windows of this program. Every call comes on the
// GUI thread from the display's event pump.
class OsDropReceiver
{
public:
    // The pointer is at the screen point over window (the deepest of this program's windows
    // there, null over none) with the data; allowed holds the effects the other program offers.
    // The first move of a drag is its entry. Answers the effect the drop would have (one bit) or
    // none when it would be refused.
    virtual uint32_t dragMove(OsWindow* window, const std::shared_ptr<OsDragData>& data, Point screen,
                              uint32_t allowed) = 0;
    // The drag left this program's windows, or the other program gave it up.
    virtual void dragLeave() = 0;
    // The data was dropped at the last point moved to; answers the effect performed, none when
    // refused. The data can be read during the call.
    virtual uint32_t drop(uint32_t allowed) = 0;

protected:
    ~OsDropReceiver() = default;
};

// A drag of this program's data over the windows of other programs. GUI thread.
class OsForeignDrag
{
public:
    virtual ~OsForeignDrag() = default;

    // The pointer is at the screen point with the modifiers (OsModifier bits); true when another
    // program's drop target lies under it (it is told of the drag), false over this program's
    // windows or where no target is (a target left behind is told that the drag left).
    virtual bool moveTo(Point screen, uint32_t modifiers) = 0;
    // The effect the target under the pointer answered last (OsDropEffect), none when it refuses.
    virtual uint32_t effect() const = 0;
    // Drops on the target under the pointer when it accepts, and waits (pumping the display's
    // events, which answers the target's requests for the data) until it has taken the data,
    // at most a few seconds; the effect it performed, none when it refused or did not finish.
    virtual uint32_t drop() = 0;
    // Tells the target under the pointer that the drag left.
    virtual void leave() = 0;
};

} // namespace vorn
