// The string-list window service: its window and list, and its nameless class record.
#include "gui/shell/ustringlistwindow.h"

#include "base/classfactory.h"
#include "gui/matrix/ustringlist.h"
#include "gui/os/oswindow.h"
#include "gui/shell/udocwindow.h"
#include "gui/skin/uscheme.h"

namespace vorn {

namespace {

constexpr uint32_t kWindowStyle = 208;
constexpr uint64_t kListStyle = 19;
constexpr int32_t kWindowSide = 500;

// Open with its native window on screen.
bool isOnScreen(UDocWindow& window)
{
    return window.isOpen() && window.getNativeWindow() && window.getNativeWindow()->isVisible();
}

FUnknown* createService() { return static_cast<IStringListWindow*>(new UStringListWindow()); }

// Offered to components under the interface's identifier, without a name.
MetaClass gServiceClass(nullptr, &createService, IStringListWindow::iid().data(), nullptr);

} // namespace

const FUID& IStringListWindow::iid()
{
    static const FUID id = FUID::fromInts(0xF4AD4D6B, 0x9AB04736, 0x86BE9F4A, 0x58A7AA79);
    return id;
}

tresult UStringListWindow::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IStringListWindow>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

UStringListWindow::~UStringListWindow()
{
    if (UDocWindow* window = getWindow(); window && !isOnScreen(*window))
        window->cancel();
}

UDocWindow* UStringListWindow::getWindow() const
{
    return window_ && !window_->isCanceled() ? window_.get() : nullptr;
}

UStringList* UStringListWindow::getList() const { return getWindow() ? list_ : nullptr; }

tresult UStringListWindow::open(const char16_t* title)
{
    if (getWindow())
        return kResultFalse;
    // The creator's reference belongs to the window, which releases it when it is closed; the
    // service holds one of its own so that the window stays readable until then.
    auto* window = new UDocWindow(URect(0, 0, kWindowSide, kWindowSide), kWindowStyle, ConstString(title ? title : u""));
    window_ = window;
    UScheme* scheme = window->getScheme();
    const int32_t margin = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
    list_ = new UStringList(URect(margin, margin, window->getWidth() - margin, window->getHeight() - margin), kListStyle,
                            0, nullptr);
    list_->setAttachment(UView::kAttachAll);
    window->addView(list_);
    window->center();
    return kResultOk;
}

tresult UStringListWindow::show(bool visible)
{
    UDocWindow* window = getWindow();
    if (!window)
        return kNotInitialized;
    if (visible && !window->isOpen())
        return window->open() ? kResultOk : kResultFalse;
    if (visible)
        window->show();
    else
        window->hide();
    return kResultOk;
}

tresult UStringListWindow::addLine(const char16_t* text)
{
    UStringList* list = getList();
    if (!list)
        return kNotInitialized;
    list->addRowString(text ? text : u"");
    return kResultOk;
}

tresult UStringListWindow::clear()
{
    UStringList* list = getList();
    if (!list)
        return kNotInitialized;
    list->removeAllRows();
    return kResultOk;
}

int32_t UStringListWindow::countLines()
{
    UStringList* list = getList();
    return list ? list->countRows() : 0;
}

} // namespace vorn
