// IProjectObject and IProjectObject2: the face of a project event for components and other
// subsystems that hold events only as interfaces.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/fuid.h"

#include <cstdint>

namespace vorn {

class IProjectIterator;

// ctx carries the editing context: an MEditContext names the node a command works in, an
// MContext maps positions. edit is the edit in progress (a PProjectEdit); without one, or in its
// direct mode, a setter changes the event at once. Results: 0 done, 1 refused or not there,
// 0x80070057 when a command is needed and ctx is no MEditContext (or a position needs an MContext),
// 0x80004001 for an unsupported value type. GUI thread only.
class IProjectObject : public FUnknown
{
public:
    static const FUID& iid();

    // "track" or "part" (without regard to case).
    virtual bool isKind(const char* kind) = 0;
    // The content node's pending changes: 0x1 name, 0x2 content invalidated, 0x4 events added or
    // removed, 0x8 changed, 0x10 modified; 0 without content node.
    virtual int32_t getChangeFlags() = 0;
    // A copy in the copy mode of the event (the caller's reference); null when none is made.
    virtual IProjectObject* copy(int32_t mode) = 0;
    // Keys of four characters, else hashed, never meet the ids the program uses itself. keep:
    // saved and copied with the event.
    virtual tresult setAttribute(const char* key, const FVariant& value, bool keep) = 0;
    virtual tresult getAttribute(const char* key, FVariant& value) = 0;
    virtual tresult hasAttribute(const char* key) = 0;
    virtual tresult removeAttribute(const char* key, FUnknown* ctx) = 0;
    virtual FString getName() = 0;
    virtual tresult setName(FUnknown* ctx, const char16_t* name, FUnknown* edit) = 0;
    virtual bool isSelected() = 0;
    // Never a command: the node is told of the change at once.
    virtual tresult setSelected(FUnknown* ctx, bool selected, FUnknown* edit) = 0;
    virtual bool isMuted() = 0;
    virtual tresult setMuted(FUnknown* ctx, bool muted, FUnknown* edit) = 0;
    virtual int32_t getPriority() = 0;
    virtual tresult setPriority(FUnknown* ctx, int32_t priority, FUnknown* edit) = 0;
    virtual int32_t getVertical() = 0;
    virtual tresult setVertical(FUnknown* ctx, int32_t vertical, FUnknown* edit) = 0;
    // Absolute seconds in the context; -1 without one.
    virtual double getStart(FUnknown* ctx) = 0;
    virtual tresult setStart(FUnknown* ctx, double seconds, FUnknown* edit) = 0;
    virtual double getLength(FUnknown* ctx) = 0;
    virtual tresult setLength(FUnknown* ctx, double seconds, FUnknown* edit) = 0;
    virtual double getEnd(FUnknown* ctx) = 0;
    virtual tresult setEnd(FUnknown* ctx, double seconds, FUnknown* edit) = 0;
    virtual double getOffset(FUnknown* ctx) = 0;
    virtual tresult setOffset(FUnknown* ctx, double seconds, FUnknown* edit) = 0;
    // A read iterator over the content node's events (the caller's reference; it holds the
    // project's tree locked for reading until released); null without content node.
    virtual IProjectIterator* newIterator() = 0;
    // The first owner of the node holding the event, with a reference for the caller; null
    // outside a node.
    virtual IProjectObject* getParent() = 0;
};

class IProjectObject2 : public IProjectObject
{
public:
    static const FUID& iid();

    // The installed colour provider's colour for the event (ctx as MEditContext), 1 when it
    // gives none; without a provider the event's colour value, 1 when it has none.
    virtual tresult getColor(FUnknown* ctx, int32_t& color) = 0;
    virtual tresult setColor(FUnknown* ctx, int32_t color, FUnknown* edit) = 0;
    // 0 locked, 1 position locked, 2 size locked, 3 a drag sizes or moves events of the project
    // (false without root), 4 resizable, 5 deletable, 6 mutable, 7 range edits allowed, 8
    // recording; false for any other.
    virtual bool getState(int32_t which) = 0;
};

} // namespace vorn
