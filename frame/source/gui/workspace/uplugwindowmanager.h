// The window factories of component modules: IPlugWindowFactory, the register IPlugWindowManager
// and the wrapper that makes a module's factory a window factory.
#pragma once

#include "base/fobject.h"
#include "gui/workspace/uwindowfactory.h"

namespace vorn {

// A module's window factory. Texts are 8-bit; results 0 (kResultOk) for yes and done.
class IPlugWindowFactory : public FUnknown
{
public:
    static const FUID& iid();

    // The kind's name, owned by the module factory.
    virtual const char* getFactoryID() = 0;
    // 0 when the window (the framework window object) belongs to the context.
    virtual tresult belongsToContext(FUnknown* window, FUnknown* context) = 0;
    // The window for the context, or null; the module keeps it alive (no reference for the
    // caller).
    virtual FUnknown* createWindow(FUnknown* context) = 0;
};

// Reached through the class registry under {23F569F3-6EBE-44D6-9C03-64CE6908C3E8}. GUI thread.
class IPlugWindowManager : public FUnknown
{
public:
    static const FUID& iid();

    // Enters a window factory around the module factory; 0.
    virtual tresult registerFactory(IPlugWindowFactory* factory) = 0;
    // Removes the first registered wrapper of this module factory; 0, or 1 when none. Other
    // factories of the same ID stay.
    virtual tresult unregisterFactory(IPlugWindowFactory* factory) = 0;
};

// A window factory that asks a module's factory; holds a reference to it.
class UPlugWindowFactory : public UWindowFactory
{
public:
    VORN_DECLARE_TYPE(UPlugWindowFactory, UWindowFactory)

    // Registers itself with the window manager, as every factory does.
    explicit UPlugWindowFactory(IPlugWindowFactory* factory);

    const char* getFactoryID() const override;
    // The window's name (UWindow::getWindowName) is the factory ID.
    bool ownsWindow(UWindow* window) const override;
    bool belongsToContext(UWindow* window, CmObject* context) const override;
    // The module's object when it is a window; the module keeps it alive.
    UWindow* createWindow(CmObject* context) override;
    // Only windows that belong to the context are recorded.
    bool captureState(UWindow* window, FAttributes& state, CmObject* context) override;
    // Whether this wrapper calls that module factory.
    bool wraps(const IPlugWindowFactory* factory) const { return factory_ == factory; }

protected:
    ~UPlugWindowFactory() override;

private:
    IPlugWindowFactory* factory_;
};

// The object behind IPlugWindowManager; it keeps nothing itself.
class UPlugWindowManager : public CmObject
{
public:
    VORN_DECLARE_TYPE(UPlugWindowManager, CmObject)

    UPlugWindowManager() : face_(*this) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    IPlugWindowManager* getInterface() { return &face_; }

protected:
    ~UPlugWindowManager() override = default;

private:
    class Face final : public IPlugWindowManager
    {
    public:
        explicit Face(UPlugWindowManager& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        tresult registerFactory(IPlugWindowFactory* factory) override;
        tresult unregisterFactory(IPlugWindowFactory* factory) override;

    private:
        UPlugWindowManager& owner_;
    };
    Face face_;
};

} // namespace vorn
