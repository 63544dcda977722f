// UDesktop: the window list, the listener views and forgetting views that leave.
#include "gui/app/udesktop.h"

#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

MetaClass UDesktop::metaClass("UDesktop", nullptr, nullptr, &CmObject::metaClass);

namespace {

UDesktop* gDesktop = nullptr;

template <class T>
void eraseValue(std::vector<T*>& list, const T* value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

} // namespace

UDesktop* UDesktop::instance()
{
    if (!gDesktop) {
        gDesktop = new UDesktop();
        addSingleton(&gDesktop);
    }
    return gDesktop;
}

UDesktop* UDesktop::peek()
{
    return gDesktop;
}

void UDesktop::windowShown(UWindow* window)
{
    if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end())
        windows_.push_back(window);
}

void UDesktop::windowRemoved(UWindow* window)
{
    eraseValue(windows_, window);
}

void UDesktop::addListenerView(UView* view)
{
    if (view && !isListenerView(view))
        listenerViews_.push_back(view);
}

void UDesktop::removeListenerView(UView* view)
{
    eraseValue(listenerViews_, view);
}

bool UDesktop::isListenerView(const UView* view) const
{
    return std::find(listenerViews_.begin(), listenerViews_.end(), view) != listenerViews_.end();
}

void UDesktop::viewDestroyed(UView* view)
{
    if (!view)
        return;
    if (cursorOwner_ == view)
        cursorOwner_ = nullptr;
    if (focusView_ == view)
        focusView_ = nullptr;
    if (previousFocusView_ == view)
        previousFocusView_ = nullptr;
    if (inlineEdit_ == view)
        inlineEdit_ = nullptr;
}

void UDesktop::setFocusView(UView* view)
{
    if (view == focusView_)
        return;
    previousFocusView_ = focusView_;
    focusView_ = view;
}

} // namespace vorn
