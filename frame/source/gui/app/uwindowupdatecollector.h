// UWindowUpdateCollector: a scope in which the moves and sizes of a view's window are collected
// and reach the native window in one call at its end.
#pragma once

#include "base/fobject.h"

namespace vorn {

class UView;
class UWindow;

// GUI thread only; keeps the window alive while it lasts.
class UWindowUpdateCollector
{
public:
    // Starts collecting on the view's window, remembering whether it collected already;
    // nothing for a view without window.
    explicit UWindowUpdateCollector(UView* view);
    ~UWindowUpdateCollector();
    UWindowUpdateCollector(const UWindowUpdateCollector&) = delete;
    UWindowUpdateCollector& operator=(const UWindowUpdateCollector&) = delete;

    // Gives the window back the remembered state: a window that was not collecting before
    // stops, which flushes what was collected. Once.
    void finish();

private:
    IPtr<UWindow> window_;
    bool wasCollecting_ = false;
};

} // namespace vorn
