// UCursor: a mouse cursor shape of the windowing layer, the cache of named cursors, the current
// platform cursor and the counting show/hide of the pointer.
#pragma once

#include "base/fobject.h"

#include <string>

namespace vorn {

class OsWindow;

// A cursor is its windowing-layer (Xcursor) name. GUI thread only.
class UCursor : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UCursor, CmObject)

    // A cursor showing the Xcursor shape of that name.
    explicit UCursor(const char* platformName);

    // The cached cursor of a framework name ("arrow", "cross", "help", "beam", "size-horizontal",
    // "size-vertical", "size-nw-se", "size-sw-ne", "size-all", "wait", "copy", "pointhand",
    // "movehand", "split-horizontal", "split-vertical", "pencil"); the cache keeps the reference
    // (the caller adds one to keep it). Null for an unknown name or null.
    static UCursor* getNamed(const char* name);
    // Looks the named cursor up and applies it; false for an unknown name (nothing changes).
    static bool setNamed(const char* name);
    // Makes the cursor the platform cursor: every registered window's native window shows it
    // (none while the pointer is hidden). Null is ignored. The cursor is retained while it is
    // the current one.
    static void apply(UCursor* cursor);
    // The cursor last applied, null before the first; no reference added.
    static UCursor* getApplied();
    // The counting show (true) and hide (false) of the pointer: it is shown while the count is 0
    // or above. Answers the new count.
    static int32_t show(bool on);
    static int32_t getShowCount();
    // Puts the applied cursor (or the hidden pointer) on one native window, as a window that is
    // shown or entered needs it. A window that is not registered is fine.
    static void applyTo(OsWindow* window);

    const std::string& getPlatformName() const { return platformName_; }

protected:
    ~UCursor() override = default;

private:
    std::string platformName_;
};

} // namespace vorn
