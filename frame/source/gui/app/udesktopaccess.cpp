// The desktop's access interface for components, and the class records that hand it out.
#include "gui/app/udesktopaccess.h"

#include "base/classfactory.h"
#include "base/stringobject.h"
#include "gui/app/udesktop.h"
#include "gui/controls/uvalueproxy.h"

#include <new>

namespace vorn {

namespace {

// The value a caller puts into the value slot to search without the hit test.
IValue2* const kWithoutHitTest = reinterpret_cast<IValue2*>(uintptr_t(1));

// Wraps the desktop for callers outside the user interface: position calls go straight to it,
// while both parameter searches meet in find, which turns the desktop's raw parameter into a new
// proxy. One wrapper is made for each request, whether through a class record or the desktop's own
// queryInterface.
class DesktopAccess final : public FObject, public IDesktopAccess
{
public:
    explicit DesktopAccess(UDesktop& desktop) : desktop_(&desktop) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        // The three identifiers have to be answered before the forwarding below, because the
        // desktop would make a further DesktopAccess for them instead of handing out this one.
        if (IDesktopAccess::iid().equals(iid) || IDesktopAccess::secondIid().equals(iid) ||
            IDesktopAccess::thirdIid().equals(iid)) {
            addRef();
            *obj = static_cast<IDesktopAccess*>(this);
            return kResultOk;
        }
        return desktop_->queryInterface(iid, obj);
    }
    // Both bases bring these methods, so the overrides send calls through either one to the single
    // count in FObject.
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    IValue2* getValueUnderMouse() override { return find(true, nullptr); }
    FUnknown* getFrontDocumentWindow() override { return asUnknown(desktop_->findWindowByType(0)); }
    FUnknown* getFrontPanel() override { return asUnknown(desktop_->findWindowByType(1)); }

    tresult findValueUnderMouse(IValue2** value, IString* name) override
    {
        if (!value)
            return kInvalidArgument;
        // The slot is input as well as output, so a caller must initialise it; a null pointer
        // there leaves the hit test on.
        IValue2* found = find(*value != kWithoutHitTest, name);
        if (!found)
            return kResultFalse;
        *value = found;
        return kResultOk;
    }

    tresult getMousePosition(int32_t& x, int32_t& y) override
    {
        UPoint point;
        if (!desktop_->getMousePosition(point))
            return kResultFalse;
        x = point.x;
        y = point.y;
        return kResultOk;
    }

    tresult setMousePosition(int32_t x, int32_t y) override
    {
        desktop_->setMousePosition(UPoint(x, y));
        return kResultOk;
    }

private:
    static FUnknown* asUnknown(UWindow* window) { return window ? window->asWindowInterface() : nullptr; }

    // A new proxy of the parameter under the mouse, handed out with its reference.
    IValue2* find(bool hitTest, IString* name)
    {
        UValue* parameter = nullptr;
        String text;
        if (!desktop_->getValueUnderMouse(parameter, text, hitTest) || !parameter)
            return nullptr;
        auto* proxy = new (std::nothrow) UValueProxy(parameter);
        if (!proxy)
            return nullptr;
        // The name is written only once the proxy exists, so a search that yields null leaves the
        // caller's string as it was.
        if (name) {
            text.toWideString();
            name->setText16(text.text16());
        }
        return static_cast<IValue2*>(proxy);
    }

    IPtr<UDesktop> desktop_;
};

FUnknown* createDesktopAccess()
{
    // Uses peek rather than instance, so that a request through the class registry never brings a
    // desktop into being; without one the answer is null.
    UDesktop* desktop = UDesktop::peek();
    return desktop ? newDesktopAccess(*desktop) : nullptr;
}

// The identifiers come from functions holding local statics, so they are built by the time these
// records take their data, whatever the order of static initialisation across source files.
const MetaClass accessClass(nullptr, &createDesktopAccess, IDesktopAccess::iid().data(), nullptr);
const MetaClass secondAccessClass(nullptr, &createDesktopAccess, IDesktopAccess::secondIid().data(), nullptr);
const MetaClass thirdAccessClass(nullptr, &createDesktopAccess, IDesktopAccess::thirdIid().data(), nullptr);

} // namespace

const FUID& IDesktopAccess::iid()
{
    static const FUID id = FUID::fromInts(0x207C074C, 0x532441C3, 0x8979A6F7, 0x6DA5024D);
    return id;
}

const FUID& IDesktopAccess::secondIid()
{
    static const FUID id = FUID::fromInts(0x50D9A9D9, 0xA5904D19, 0xA15F7CC8, 0x69D6FCF0);
    return id;
}

const FUID& IDesktopAccess::thirdIid()
{
    static const FUID id = FUID::fromInts(0x5EE0477C, 0xE17D4CEB, 0xBB19AEF5, 0xE66954B8);
    return id;
}

IDesktopAccess* newDesktopAccess(UDesktop& desktop)
{
    auto* access = new (std::nothrow) DesktopAccess(desktop);
    return access;
}

} // namespace vorn
