// The drag-and-drop protocol between X clients (XDND, version 5) as state machines over its
// client messages, free of Xlib: XdndTarget takes the drags of other programs into this
// program's windows, XdndSource runs a drag of this program over other programs' windows.
#pragma once

#include "gui/os/osdragdrop.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class OsWindow;

// The protocol's version as this program speaks it; older peers are answered in theirs.
constexpr long kXdndVersion = 5;

// The atoms of the protocol, as the connection interns them.
struct XdndAtoms
{
    unsigned long aware = 0;
    unsigned long enter = 0;
    unsigned long position = 0;
    unsigned long status = 0;
    unsigned long leave = 0;
    unsigned long drop = 0;
    unsigned long finished = 0;
    unsigned long typeList = 0;
    unsigned long actionList = 0;
    unsigned long actionCopy = 0;
    unsigned long actionMove = 0;
    unsigned long actionLink = 0;
};

// A client message of format 32: the window it goes to (or came to), its type and its data.
struct XdndMessage
{
    unsigned long window = 0;
    unsigned long type = 0;
    long data[5] = {};
};

// The effect of an action (an unknown action counts as a copy; none for 0), and the action of
// the strongest effect of a set (copy before move before link; 0 for none).
uint32_t xdndEffectOf(const XdndAtoms& atoms, unsigned long action);
unsigned long xdndActionOf(const XdndAtoms& atoms, uint32_t effect);

// What the target side needs of the connection.
class XdndTargetHost
{
public:
    virtual void send(const XdndMessage& message) = 0;
    // The XdndTypeList of the source window (when it offers more than three types).
    virtual std::vector<unsigned long> readTypeList(unsigned long source) = 0;
    // The XdndActionList of the source window: the actions it offers besides the one it
    // proposes (empty when it names none).
    virtual std::vector<unsigned long> readActionList(unsigned long source) = 0;
    virtual std::string atomName(unsigned long atom) = 0;
    // The deepest of this program's windows at the screen point, or null.
    virtual OsWindow* windowAt(Point screen) = 0;
    // The drag's data in the format, asked of the selection's owner with the time stamp; false
    // when it does not answer in time or refuses.
    virtual bool convert(const std::string& format, unsigned long time, std::vector<uint8_t>& bytes) = 0;
    // Null when nothing in this program takes drags.
    virtual OsDropReceiver* receiver() = 0;
    // Asks to hear of the destruction of the source window (the one of the current drag, 0 for
    // none), which the target is told of by sourceGone.
    virtual void watchSource(unsigned long source) = 0;

protected:
    ~XdndTargetHost() = default;
};

// One drag of another program at a time over the top-level windows of this program. GUI thread.
class XdndTarget
{
public:
    XdndTarget(const XdndAtoms& atoms, XdndTargetHost& host) : atoms_(atoms), host_(host) {}
    ~XdndTarget();
    XdndTarget(const XdndTarget&) = delete;
    XdndTarget& operator=(const XdndTarget&) = delete;

    // A client message that came to the top-level window own (its X id). True when it was one
    // of the protocol's; messages of another source than the current one are passed over.
    // Enter from a peer of a newer version than this program's is refused.
    bool handle(unsigned long own, const XdndMessage& message);
    // The window went away: when it was the current drag's source, which can then send neither
    // its leave nor its drop, the drag ends as by its leave (a drop under way ends by itself).
    void sourceGone(unsigned long window);

    bool isActive() const { return source_ != 0; }
    unsigned long source() const { return source_; }
    // The data of the current drag, or null.
    const std::shared_ptr<OsDragData>& data() const;

private:
    void end();

    const XdndAtoms atoms_;
    XdndTargetHost& host_;
    unsigned long source_ = 0;
    long version_ = 0;
    std::shared_ptr<OsDragData> data_;
    bool moved_ = false;
    bool dropping_ = false; // the drop of the current drag is under way
    // The data of the drop whose receiver call runs (another drag may have become current
    // meanwhile); null when none runs.
    OsDragData* inDrop_ = nullptr;
    uint32_t effect_ = OsDropEffect::kNone;
    uint32_t allowed_ = OsDropEffect::kNone;
    uint64_t drags_ = 0;
};

// What the source side needs of the connection.
class XdndSourceHost
{
public:
    virtual void send(const XdndMessage& message) = 0;
    virtual void writeTypeList(unsigned long source, const std::vector<unsigned long>& types) = 0;
    // Another program's drop-target window (one that announces the protocol) at the screen
    // point, and its version; 0 over this program's windows or where there is none.
    virtual unsigned long awareWindowAt(Point screen, long& version) = 0;
    // The time stamp of the messages.
    virtual unsigned long now() = 0;

protected:
    ~XdndSourceHost() = default;
};

// One drag of this program's data from the source window over other programs. GUI thread.
class XdndSource
{
public:
    // types: the atoms of the offered formats, in order; allowed: the effects offered.
    XdndSource(const XdndAtoms& atoms, XdndSourceHost& host, unsigned long sourceWindow,
               std::vector<unsigned long> types, uint32_t allowed);

    // Follows the pointer: leaves a target behind, enters a new one and tells it the position
    // (one position at a time: a position that comes before the target's status waits, the
    // newest replacing an older one). Shift asks for a move, else a copy is asked for, as the
    // allowed effects permit. True while a target is under the pointer.
    bool moveTo(Point screen, uint32_t modifiers);
    // Status and finished messages from the current target; others are passed over.
    void handle(const XdndMessage& message);
    // What the current target answered last; none before its first answer.
    uint32_t effect() const { return target_ && accepted_ ? effect_ : OsDropEffect::kNone; }
    // Drops when the target accepted (true: the finished message is awaited), else leaves it
    // (false).
    bool drop();
    void leave();

    unsigned long target() const { return target_; }
    bool isWaitingForStatus() const { return waiting_; }
    bool isFinished() const { return finished_; }
    // The effect the target performed, known once finished.
    uint32_t performed() const { return performed_; }

private:
    void sendPosition();
    XdndMessage message(unsigned long type) const;

    const XdndAtoms atoms_;
    XdndSourceHost& host_;
    unsigned long source_;
    std::vector<unsigned long> types_;
    uint32_t allowed_;
    unsigned long target_ = 0;
    long version_ = 0;
    bool waiting_ = false;
    bool pending_ = false;
    bool accepted_ = false;
    bool dropped_ = false;
    bool finished_ = false;
    uint32_t effect_ = OsDropEffect::kNone;
    uint32_t performed_ = OsDropEffect::kNone;
    Point point_;
    unsigned long action_ = 0;
};

} // namespace vorn
