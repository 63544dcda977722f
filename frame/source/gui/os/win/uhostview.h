// UHostView: a framework view whose content comes from an editor object of another module.
#pragma once

#include "gui/os/win/ihostview.h"
#include "gui/view/uview.h"

namespace vorn {

class UWindow;

// Forwards drawing (through an IHostDrawDevice), clicks, keys, focus, wheel turns, size changes,
// attaching and removing to its client and to whichever editor interfaces (the older ones,
// IPlugView) the client offers, each asked anew for each event. GUI thread only.
class UHostView : public UView, public IHostView, public IHostViewCoordinates, public IHostViewActivation,
                  public IHostScheme
{
public:
    VORN_DECLARE_CMCLASS(UHostView, UView)

    UHostView();
    // The same client and saved window, each with its own reference.
    UHostView(const UHostView& other);
    CmObject* clone() const override { return new UHostView(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UView::addRef(); }
    uint32_t release() override { return UView::release(); }

    tresult setClient(IHostViewClient* client) override;
    tresult invalidate(const Rect* rect) override;
    tresult redraw(const Rect* rect) override;
    tresult getModifiers(int32_t& modifiers) override;
    using UView::getMousePosition;
    tresult getMousePosition(int32_t& x, int32_t& y) override;
    using UView::getScheme;
    tresult getScheme(IHostScheme*& scheme) override;
    tresult localToWindow(Point& point) override;
    tresult localToScreen(Point& point) override;
    tresult activate(bool state) override;
    tresult getColor(const char* name, int32_t& colour) override;
    tresult getMetric(const char* name, int32_t& metric) override;
    tresult getFont(const char* name, const UFont*& font) override;

    IHostViewClient* getClient() const { return client_; }
    UWindow* getSavedActiveWindow() const { return savedActiveWindow_; }

    bool drawSubViews(const URect& updateRect) override;
    bool mouseDown(const UPoint& point) override;
    bool keyDown(const UKeyCode& key) override;
    bool keyUp(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;
    void onIdle() override;
    bool sizeChanged(const URect& previousSize) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;
    // "Wheel" to the older editor, then IPlugView; "GetIHostViewClient2" sets the attribute
    // "Client" when the client has that interface.
    int64_t notify(FMessage* message) override;

    // The class record creates one, answered as its IHostView.
    static FUnknown* createInstance();

protected:
    ~UHostView() override;

private:
    void setSavedActiveWindow(UWindow* window);

    IHostViewClient* client_ = nullptr;
    UWindow* savedActiveWindow_ = nullptr;
};

} // namespace vorn
