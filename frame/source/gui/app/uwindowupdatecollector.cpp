// UWindowUpdateCollector: collecting a window's moves and sizes for one scope.
#include "gui/app/uwindowupdatecollector.h"

#include "gui/app/uwindow.h"

#include <utility>

namespace vorn {

UWindowUpdateCollector::UWindowUpdateCollector(UView* view) : window_(view ? view->getWindow() : nullptr)
{
    if (window_)
        wasCollecting_ = window_->collectUpdates(true);
}

UWindowUpdateCollector::~UWindowUpdateCollector() { finish(); }

void UWindowUpdateCollector::finish()
{
    if (!window_)
        return;
    IPtr<UWindow> window = std::move(window_);
    window->collectUpdates(wasCollecting_);
}

} // namespace vorn
