// UCursor: the named cursors and their Xcursor shapes, applying a cursor to the native windows.
#include "gui/app/ucursor.h"

#include "base/classfactory.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"

#include <cstring>

namespace vorn {

MetaClass UCursor::metaClass("UCursor", nullptr, nullptr, &CmObject::metaClass);

namespace {

struct NamedCursor
{
    const char* name;
    const char* platformName;
};

// The framework's names and the Xcursor shapes that look like the Windows cursors of the name.
constexpr NamedCursor kNamedCursors[] = {
    {"arrow", "default"},
    {"cross", "crosshair"},
    {"help", "help"},
    {"beam", "text"},
    {"size-horizontal", "ew-resize"},
    {"size-vertical", "ns-resize"},
    {"size-nw-se", "nwse-resize"},
    {"size-sw-ne", "nesw-resize"},
    {"size-all", "move"},
    {"wait", "wait"},
    {"copy", "copy"},
    {"pointhand", "pointer"},
    {"movehand", "grabbing"},
    {"split-horizontal", "col-resize"},
    {"split-vertical", "row-resize"},
    {"pencil", "pencil"},
};
constexpr int kNamedCount = int(sizeof(kNamedCursors) / sizeof(kNamedCursors[0]));

UCursor* gNamed[kNamedCount] = {};
UCursor* gApplied = nullptr;
bool gAppliedRegistered = false;
int32_t gShowCount = 0;

} // namespace

UCursor::UCursor(const char* platformName) : platformName_(platformName ? platformName : "") {}

UCursor* UCursor::getNamed(const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < kNamedCount; ++i) {
        if (std::strcmp(kNamedCursors[i].name, name) != 0)
            continue;
        if (!gNamed[i] && !isShuttingDown()) {
            gNamed[i] = new UCursor(kNamedCursors[i].platformName);
            addSingleton(&gNamed[i]);
        }
        return gNamed[i];
    }
    return nullptr;
}

bool UCursor::setNamed(const char* name)
{
    UCursor* cursor = getNamed(name);
    if (!cursor)
        return false;
    apply(cursor);
    return true;
}

void UCursor::apply(UCursor* cursor)
{
    if (!cursor)
        return;
    if (cursor != gApplied) {
        cursor->addRef();
        if (gApplied)
            gApplied->release();
        gApplied = cursor;
        if (!gAppliedRegistered) {
            gAppliedRegistered = true;
            addSingleton(&gApplied);
        }
    }
    // X11 cursors belong to windows; the platform cursor of Windows is the one every window shows.
    if (UDesktop* desktop = UDesktop::peek())
        for (UWindow* window : desktop->getWindows())
            applyTo(window->getNativeWindow());
}

UCursor* UCursor::getApplied()
{
    return gApplied;
}

int32_t UCursor::show(bool on)
{
    bool wasShown = gShowCount >= 0;
    gShowCount += on ? 1 : -1;
    if (wasShown != (gShowCount >= 0))
        if (UDesktop* desktop = UDesktop::peek())
            for (UWindow* window : desktop->getWindows())
                applyTo(window->getNativeWindow());
    return gShowCount;
}

int32_t UCursor::getShowCount()
{
    return gShowCount;
}

void UCursor::applyTo(OsWindow* window)
{
    if (!window)
        return;
    if (gShowCount < 0)
        window->setCursor("");
    else
        window->setCursor(gApplied ? gApplied->getPlatformName() : std::string("default"));
}

} // namespace vorn
