// UHostMenuBar, the service through which a plug-in component puts command items into the
// application's menus and takes them out again, with its interface IHostMenuBar.
#pragma once

#include "base/fobject.h"
#include "base/fuid.h"

#include <cstdint>

namespace vorn {

class IHostMenuBar : public FUnknown
{
public:
    // {A42A9119-161E-4547-98A2-6FB769140E24}, also the service's class id.
    static const FUID& iid();

    // Inserts an item for the command (registered when new; the manager leaves its menu state
    // alone) titled with the 16-bit title into the menu of the main menu bar with that name
    // (case ignored), at the end of the section numbered position (sections end at separators;
    // a position without its separator appends). The item carries the owner id. kResultOk;
    // kInvalidArgument for an unknown menu; 0x80004005 without a GApplication or menu bar.
    virtual tresult insertCommand(uint64_t owner, const char* menuName, const char16_t* title, int32_t position,
                                  const char* category, const char* name) = 0;
    // Removes every item that carries the owner id from every menu of the bar; kResultOk (at once
    // while the program quits); 0x80004005 without a GApplication or menu bar.
    virtual tresult removeCommands(uint64_t owner, int32_t unused1, int32_t unused2) = 0;

protected:
    ~IHostMenuBar() override = default;
};

// Made through the class registry by the class id of IHostMenuBar (one new object per request).
// The interface id of the menu bar's own interface is passed on to the main menu bar. GUI
// thread only.
class UHostMenuBar : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UHostMenuBar, CmObject)

    // The failure answer of both operations.
    static constexpr tresult kFailed = int32_t(0x80004005u);

    UHostMenuBar() = default;
    CmObject* clone() const override { return new UHostMenuBar; }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    IHostMenuBar* getMenuBarInterface() { return &face_; }

    tresult insertCommand(uint64_t owner, const char* menuName, const char16_t* title, int32_t position,
                          const char* category, const char* name);
    tresult removeCommands(uint64_t owner);

protected:
    ~UHostMenuBar() override = default;

private:
    class Face final : public IHostMenuBar
    {
    public:
        explicit Face(UHostMenuBar& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        tresult insertCommand(uint64_t owner, const char* menuName, const char16_t* title, int32_t position,
                              const char* category, const char* name) override
        {
            return owner_.insertCommand(owner, menuName, title, position, category, name);
        }
        tresult removeCommands(uint64_t owner, int32_t, int32_t) override { return owner_.removeCommands(owner); }

    private:
        UHostMenuBar& owner_;
    };

    Face face_{*this};
};

} // namespace vorn
