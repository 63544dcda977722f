// UWindowFactory, the object that knows one kind of window, and UWindowState, one window
// recorded by the factory that made it.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

namespace vorn {

class FAttributes;
class FMemoryStream;
class URect;
class UWindow;

// Names its kind of window by a factory ID, recognises and creates its windows, and stores and
// restores their states. The constructor enters the factory in the window manager's list, which
// holds a reference of its own; a factory that ends before the process removes itself there
// (UWindowManager::removeFactory). GUI thread only.
class UWindowFactory : public CmObject
{
public:
    VORN_DECLARE_TYPE(UWindowFactory, CmObject)

    UWindowFactory();

    // The kind's name, stored in window states; owned by the factory.
    virtual const char* getFactoryID() const = 0;
    virtual bool ownsWindow(UWindow* window) const = 0;
    // True makes an open window a candidate for closing when a layout of the context is applied.
    virtual bool belongsToContext(UWindow* window, CmObject* context) const = 0;
    // Finds or makes the window for the context; null in the base. The window is kept alive by
    // whoever made it (the factory or its document): no reference for the caller.
    virtual UWindow* createWindow(CmObject* context);
    // createWindow, then applyState on the window it made; the window or null.
    virtual UWindow* restoreWindow(FAttributes& state, CmObject* context);
    // The window restores itself from the state inside one collection of its size and position
    // updates, is marked as restored and shown; true.
    virtual bool applyState(UWindow* window, FAttributes& state, CmObject* context);
    // The window stores itself into the state; its answer.
    virtual bool captureState(UWindow* window, FAttributes& state, CmObject* context);

protected:
    ~UWindowFactory() override = default;
};

// What one window stored about itself and the ID of the factory that made it. A state read from
// the older binary form keeps its bytes, which nothing applies, and has no attribute set.
// GUI thread only.
class UWindowState : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UWindowState, CmObject)

    // The longest byte block of the older binary form.
    static constexpr uint32_t kMaxRawBytes = 0xFFFFF;

    UWindowState();
    // The factory ID and a copy of the attribute set; no raw bytes.
    UWindowState(const UWindowState& other);
    CmObject* clone() const override { return new UWindowState(*this); }

    // The older binary form: the factory ID, a 32-bit byte count of at most kMaxRawBytes and the
    // bytes. False for a larger count or a short read.
    bool readBinary(CmStreamContext& archive) override;
    // "Factory ID" and a copy of the set as "State" (left out without a set); true.
    bool store(FAttributes& attributes) const override;
    // Takes "Factory ID" and "State" (none when absent); true.
    bool restore(const FAttributes& attributes) override;

    // The frame the window had: false without a set or for a minimised window; else the name
    // becomes the factory ID, and without "Position" the answer is false; the size is "Size",
    // 10 x 10 when absent. The corner is cut to UWindow::kMaxStoredCoordinate either way and the
    // size to 0 to it.
    bool getFrame(URect& frame, String& name) const;
    // The registered factory of the factory ID applies the state to the window; false when there
    // is no such factory or no set.
    bool applyTo(UWindow* window);
    // The registered factory re-creates the window (no reference for the caller); null when the
    // factory or the set is missing.
    UWindow* restoreWindow(CmObject* context);
    // Records the window through the factory into an emptied set; the factory's answer.
    bool captureFrom(UWindowFactory& factory, UWindow* window, CmObject* context);

    const String& getFactoryID() const { return factoryId_; }
    void setFactoryID(const char* id) { factoryId_.assign8(id ? id : ""); }
    // The recorded set, owned by the state; null for a state of the older binary form.
    FAttributes* getState() const { return state_.get(); }
    // The bytes of the older binary form; null when none were read. Owned by the state.
    FMemoryStream* getRawBytes() const { return rawBytes_.get(); }

protected:
    ~UWindowState() override;

private:
    UWindowFactory* findFactory() const;

    String factoryId_;
    IPtr<FMemoryStream> rawBytes_;
    IPtr<FAttributes> state_;
};

} // namespace vorn
