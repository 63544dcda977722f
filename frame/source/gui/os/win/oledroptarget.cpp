// OleDropTarget: the drag events passed to the window and the drag pack, and the registry of the
// native windows' targets.
#include "gui/os/win/oledroptarget.h"

#include "gui/app/uwindow.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/oledataexchange.h"
#include "gui/os/win/udataconverter.h"
#include "gui/view/udragpack.h"

#include <map>

namespace vorn {

namespace {

// The drag-event kinds of the window's mouse-event entry.
constexpr int32_t kDragEnterEvent = 4;
constexpr int32_t kDragLeaveEvent = 5;
constexpr int32_t kDragOverEvent = 6;

std::map<OsWindow*, IPtr<OleDropTarget>>& registry()
{
    static std::map<OsWindow*, IPtr<OleDropTarget>> targets;
    return targets;
}

UPoint toWindow(UWindow* window, Point screen)
{
    UPoint p(screen);
    window->screenToLocal(p);
    return p;
}

uint32_t effectOf(UDragPack* pack)
{
    if (!pack->isAccepted())
        return DropEffect::kNone;
    return pack->isCopy() ? DropEffect::kCopy : DropEffect::kMove;
}

// The data of another program's drag, as the data exchange reads it.
class ForeignDragData final : public PlatformDataObject
{
public:
    VORN_DECLARE_TYPE(ForeignDragData, PlatformDataObject)

    explicit ForeignDragData(std::shared_ptr<OsDragData> data)
        : PlatformDataObject(data->identity()), data_(std::move(data))
    {
    }

    bool offers(const std::string& format) const override { return data_->offers(format); }
    bool getData(const std::string& format, std::vector<uint8_t>& bytes) override
    {
        return data_->data(format, bytes);
    }

protected:
    ~ForeignDragData() override = default;

private:
    std::shared_ptr<OsDragData> data_;
};

// Feeds the drags of other programs, as the display reports them, to the drop targets of the
// windows under the pointer, as the platform's drag loop feeds the drags of this program.
class ForeignDropBridge final : public OsDropReceiver
{
public:
    uint32_t dragMove(OsWindow* window, const std::shared_ptr<OsDragData>& data, Point screen,
                      uint32_t allowed) override
    {
        if (!data)
            return DropEffect::kNone;
        if (data != data_) {
            dragLeave();
            data_ = data;
            dataObject_ = IPtr<ForeignDragData>::adopt(new ForeignDragData(data));
        }
        screen_ = screen;
        IPtr<OleDropTarget> under(OleDropTarget::findFor(window));
        uint32_t effect = allowed;
        if (under.get() != target_.get()) {
            if (target_)
                target_->dragLeave();
            target_ = under;
            if (!target_ || target_->dragEnter(dataObject_.get(), keyState(), screen, effect) != kResultOk)
                effect = DropEffect::kNone;
        } else if (!target_ || target_->dragOver(keyState(), screen, effect) != kResultOk) {
            effect = DropEffect::kNone;
        }
        return effect & allowed;
    }

    void dragLeave() override
    {
        IPtr<OleDropTarget> target = target_;
        target_ = nullptr;
        if (target)
            target->dragLeave();
        dataObject_ = nullptr;
        data_.reset();
    }

    uint32_t drop(uint32_t allowed) override
    {
        IPtr<OleDropTarget> target = target_;
        IPtr<ForeignDragData> dataObject = dataObject_;
        target_ = nullptr;
        uint32_t effect = allowed;
        // A drop that throws ends the drag too: the other program's data is let go.
        try {
            if (!target || target->drop(dataObject.get(), keyState(), screen_, effect) != kResultOk)
                effect = DropEffect::kNone;
        } catch (...) {
            dataObject_ = nullptr;
            data_.reset();
            throw;
        }
        dataObject_ = nullptr;
        data_.reset();
        return effect & allowed;
    }

    // The target's window goes while the drag is over it: the drag leaves its views without a
    // call into the window, and the drag pack that this drag made is given back.
    void targetRevoked(OleDropTarget* target)
    {
        if (!target || target_.get() != target)
            return;
        target_ = nullptr;
        if (UDragPack* pack = UDragPack::getCurrent())
            pack->dragLeave(UPoint(0, 0));
    }

private:
    // The other program holds the button while it drags.
    static uint32_t keyState()
    {
        OsDisplay& display = OsDisplay::instance();
        uint32_t buttons = display.mouseButtons();
        if (!(buttons & (OsButton::kLeft | OsButton::kRight)))
            buttons |= OsButton::kLeft;
        return dragKeyStateOf(buttons, display.modifiers());
    }

    std::shared_ptr<OsDragData> data_;
    IPtr<ForeignDragData> dataObject_;
    IPtr<OleDropTarget> target_;
    Point screen_;
};

ForeignDropBridge& foreignDropBridge()
{
    static ForeignDropBridge bridge;
    return bridge;
}

} // namespace

uint32_t dragKeyStateOf(uint32_t buttons, uint32_t modifiers)
{
    uint32_t state = 0;
    if (buttons & OsButton::kLeft)
        state |= DragKeyState::kLeftButton;
    if (buttons & OsButton::kRight)
        state |= DragKeyState::kRightButton;
    if (buttons & OsButton::kMiddle)
        state |= DragKeyState::kMiddleButton;
    if (modifiers & OsModifier::kShift)
        state |= DragKeyState::kShift;
    if (modifiers & OsModifier::kControl)
        state |= DragKeyState::kControl;
    if (modifiers & OsModifier::kAlt)
        state |= DragKeyState::kAlt;
    return state;
}

uint32_t dragModifiersOf(uint32_t keyState)
{
    uint32_t m = 0;
    if (keyState & DragKeyState::kShift)
        m |= 1;
    if (keyState & DragKeyState::kAlt)
        m |= 2;
    if (keyState & DragKeyState::kControl)
        m |= 4;
    return m;
}

uint32_t dragButtonsOf(uint32_t keyState)
{
    uint32_t b = 0;
    if (keyState & DragKeyState::kLeftButton)
        b |= 1;
    if (keyState & DragKeyState::kMiddleButton)
        b |= 2;
    if (keyState & DragKeyState::kRightButton)
        b |= 4;
    return b;
}

tresult OleDropTarget::dragEnter(FUnknown* dataObject, uint32_t keyState, Point screen, uint32_t& effect)
{
    if (!window_ || !dataObject) {
        effect = DropEffect::kNone;
        return kResultFalse;
    }
    IPtr<UWindow> window(window_);
    // A drag from this process brings its own data source; another program's data is converted.
    IDataSource* data = nullptr;
    void* face = nullptr;
    if (dataObject->queryInterface(IDataSource::iid().data(), &face) == kResultOk && face) {
        data = static_cast<IDataSource*>(face);
    } else {
        CmObject* object = toCmObject(dataObject);
        if (!object || !object->isTypeOf("PlatformDataObject", true)) {
            effect = DropEffect::kNone;
            return kResultFalse;
        }
        IPtr<OleImportDataSource> import =
            IPtr<OleImportDataSource>::adopt(new OleImportDataSource(static_cast<PlatformDataObject*>(object)));
        data = new UDataConverter(import.get(), 1);
    }
    window->onMouseEvent(kDragEnterEvent, toWindow(window, screen), dragButtonsOf(keyState), dragModifiersOf(keyState));
    UDragPack::enterFromPlatform(data, window.get());
    if (!UDragPack::getCurrent()) {
        effect = DropEffect::kNone;
        return kResultFalse;
    }
    return dragOver(keyState, screen, effect);
}

tresult OleDropTarget::dragOver(uint32_t keyState, Point screen, uint32_t& effect)
{
    IPtr<UDragPack> pack(UDragPack::getCurrent());
    if (!pack || !window_) {
        effect = DropEffect::kNone;
        return kExchangeUnexpected;
    }
    IPtr<UWindow> window(window_);
    window->onMouseEvent(kDragOverEvent, toWindow(window, screen), dragButtonsOf(keyState), dragModifiersOf(keyState));
    pack->dragOver(UPoint(screen), int32_t(dragModifiersOf(keyState)), true);
    effect = effectOf(pack);
    return kResultOk;
}

tresult OleDropTarget::dragLeave()
{
    UDragPack* pack = UDragPack::getCurrent();
    if (!pack || !window_)
        return kExchangeUnexpected;
    IPtr<UWindow> window(window_);
    window->onMouseEvent(kDragLeaveEvent, UPoint(0, 0), 0, 0);
    pack->dragLeave(UPoint(0, 0));
    return kResultOk;
}

tresult OleDropTarget::drop(FUnknown*, uint32_t keyState, Point screen, uint32_t& effect)
{
    effect = DropEffect::kNone;
    UDragPack* pack = UDragPack::getCurrent();
    if (!pack)
        return kResultOk;
    int32_t result = pack->drop(UPoint(screen), int32_t(dragModifiersOf(keyState)));
    effect = result == 1 ? DropEffect::kMove : result == 2 ? DropEffect::kCopy : DropEffect::kNone;
    return kResultOk;
}

bool OleDropTarget::registerDragDrop(OsWindow* window, OleDropTarget* target)
{
    if (!window || !target)
        return false;
    // Drags of other programs reach the registered targets too.
    OsDisplay::instance().setDropReceiver(&foreignDropBridge());
    return registry().emplace(window, IPtr<OleDropTarget>(target)).second;
}

void OleDropTarget::revokeDragDrop(OsWindow* window)
{
    auto& targets = registry();
    auto it = targets.find(window);
    if (it == targets.end())
        return;
    // The map entry goes before the target, whose release may end with it.
    IPtr<OleDropTarget> target = it->second;
    targets.erase(it);
    foreignDropBridge().targetRevoked(target.get());
    // The window goes: calls still reaching the target answer as without a window.
    target->window_ = nullptr;
}

bool OleDropTarget::isRegistered(const OsWindow* window)
{
    return registry().count(const_cast<OsWindow*>(window)) != 0;
}

OleDropTarget* OleDropTarget::findFor(OsWindow* window)
{
    auto& targets = registry();
    for (OsWindow* w = window; w; w = w->parent()) {
        auto it = targets.find(w);
        if (it != targets.end())
            return it->second.get();
    }
    return nullptr;
}

} // namespace vorn
