// IStringListWindow and UStringListWindow: a document window holding a string list that
// components fill line by line, reached through the class registry.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class UDocWindow;
class UStringList;

// {F4AD4D6B-9AB0-4736-86BE-9F4A58A7AA79}, also the class identifier of the service. Answers: 0
// done, 1 not applicable, kNotInitialized when there is no window or list yet. GUI thread only.
class IStringListWindow : public FUnknown
{
public:
    static const FUID& iid();

    // Makes the window (500 x 500, centred) with the list filling it inside the margin; 1 when it
    // exists already.
    virtual tresult open(const char16_t* title) = 0;
    virtual tresult show(bool visible) = 0;
    virtual tresult addLine(const char16_t* text) = 0;
    virtual tresult clear() = 0;
    // 0 without a list.
    virtual int32_t countLines() = 0;
};

// The service object. Going, it closes a window that is not shown; a shown one stays open for the
// user.
class UStringListWindow : public CmObject, public IStringListWindow
{
public:
    VORN_DECLARE_TYPE(UStringListWindow, CmObject)

    UStringListWindow() = default;
    UStringListWindow(const UStringListWindow&) = delete;
    UStringListWindow& operator=(const UStringListWindow&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult open(const char16_t* title) override;
    tresult show(bool visible) override;
    tresult addLine(const char16_t* text) override;
    tresult clear() override;
    int32_t countLines() override;

    // Null before open and once the window was closed. Not retained.
    UDocWindow* getWindow() const;
    UStringList* getList() const;

protected:
    ~UStringListWindow() override;

private:
    IPtr<UDocWindow> window_;
    UStringList* list_ = nullptr;
};

} // namespace vorn
