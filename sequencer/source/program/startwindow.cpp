// The start window: built from the "StartWindow" template of the skin pack found at start (a
// title band drawn from the skin's picture, a volume slider and a text display bound to one
// value), or built in code when no pack can be loaded.
#include "startwindow.h"

#include "gui/app/uapplication.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uslider.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/fskinmanager.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uview.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstdio>
#include <iterator>

namespace vorn {

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
constexpr int32_t kBandHeight = 120;

// The title band and the panel under it; the band is the skin's picture when there is one.
class StartView : public UView
{
public:
    StartView(const URect& frame, UBitmap* band) : UView(frame, ConstString("Start")), band_(band)
    {
        if (band_)
            band_->addRef();
    }

    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        if (band_) {
            port.drawBitmap(band_, URect(band_->getBounds()), URect(0, 0, getWidth(), kBandHeight), 4);
        } else {
            port.setBrush(UBrush(UColor(uint32_t(0x202630))));
            port.fillRect(URect(0, 0, getWidth(), kBandHeight));
            // A strip of track colours under the title.
            static const uint32_t kTrackColours[] = {0xE05A47, 0xF0A030, 0xE8D44D, 0x5BBF6A, 0x4AA3DF, 0x8E6BD9};
            const int32_t stripWidth = getWidth() / int32_t(std::size(kTrackColours));
            for (size_t i = 0; i < std::size(kTrackColours); ++i) {
                port.setBrush(UBrush(UColor(kTrackColours[i])));
                const int32_t left = int32_t(i) * stripWidth;
                const int32_t right = i + 1 == std::size(kTrackColours) ? getWidth() : left + stripWidth;
                port.fillRect(URect(left, kBandHeight - 8, right, kBandHeight));
            }
        }
        port.setBrush(UBrush(UColor(uint32_t(0xE8EAEE))));
        port.fillRect(URect(0, kBandHeight, getWidth(), getHeight()));
        drawText(port, u"Vorn", UPoint(24, 64), 40, UFont::kBold, 0xFFFFFF);
        drawText(port, u"A digital audio workstation", UPoint(26, 92), 15, 0, 0xB8C0CC);
        drawText(port, u"Volume", UPoint(24, kBandHeight + 50), 14, 0, 0x303030);
        return true;
    }

protected:
    ~StartView() override
    {
        if (band_)
            band_->release();
    }

private:
    // Transparent text in the standard face, its baseline at the point.
    static void drawText(UDrawPort& port, const char16_t* text, const UPoint& point, int32_t size, int16_t flags,
                         uint32_t colour)
    {
        UFont font(0, size, flags, 0, 0.0f);
        font.setColor(UColor(colour));
        port.setFont(font);
        port.drawStringAt(text, point);
    }

    UBitmap* band_;
};

// The "StartPanel" control class of the skin: the start view with the bitmap its "band"
// attribute names.
UView* createStartPanel(FTagNode* element, IController*)
{
    FControlNode* control = FControlNode::cast(element);
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    UBitmap* band = description && control ? description->getBitmap(control->getControlAttribute("band")) : nullptr;
    return new StartView(URect(static_cast<FViewNode*>(element)->getRect()), band);
}

const bool startPanelRegistered = registerControlClass("StartPanel", &createStartPanel);

// Finds the installed skin packs and lets the application choose one: the one loaded last, else
// the default one, else the first. False when none loads.
bool loadStartSkin(UApplication& application, FSkinManager& manager)
{
    manager.scanSkins(ConstString(u"skin"));
    application.setSplashText(ConstString("Loading GUI Resources ..."));
    application.setSkinManager(&manager);
    FSkinPack* current = application.chooseSkin(false) ? manager.getCurrent() : nullptr;
    if (!current || !current->getPath())
        return false;
    char native[FNFileSystem::kNativeTextSize] = {};
    FNFileSystem::getNativeText(*current->getPath(), native);
    std::printf("Skin: %s\n", native);
    return true;
}

// The window of the skin's "StartWindow" template; null when the skin has none that builds.
UWindow* buildSkinnedWindow(UIWizard& wizard, IController& controller)
{
    UIDescription* description = wizard.getDescription();
    FTagNode* found = description ? description->findTemplate("StartWindow") : nullptr;
    if (!found || found->getKind() != kTagTemplate)
        return nullptr;
    auto* templateNode = static_cast<FTemplateNode*>(found);
    UView* content = wizard.createView("StartWindow", &controller);
    if (!content)
        return nullptr;
    const int32_t width = content->getWidth();
    const int32_t height = content->getHeight();
    String title(templateNode->getTitle());
    auto* window = new UWindow(URect(120, 120, 120 + width, 120 + height),
                               UWindow::kFramed | UWindow::kCaption | UWindow::kSystemCaption,
                               title.isEmpty() ? ConstString("Vorn") : ConstString(title));
    window->addView(content);
    return window;
}

// The start window made in code, for a start without a skin.
UWindow* buildPlainWindow(UIntValue* volume)
{
    auto* window = new UWindow(URect(120, 120, 120 + kWidth, 120 + kHeight),
                               UWindow::kFramed | UWindow::kCaption | UWindow::kSystemCaption, ConstString("Vorn"));
    auto* start = new StartView(URect(0, 0, kWidth, kHeight), nullptr);
    window->addView(start);
    start->addView(new USlider(URect(100, kBandHeight + 30, 460, kBandHeight + 60), USlider::kHorizontal, volume));
    start->addView(new UTextDisplay(URect(480, kBandHeight + 32, 600, kBandHeight + 58), UTextDisplay::kBorder, volume,
                                    ConstString(""), 0));
    return window;
}

} // namespace

UWindow* buildStartWindow(UApplication& application, FSkinManager& skins, UIntValue* volume, FController& controller)
{
    UWindow* window = nullptr;
    if (loadStartSkin(application, skins))
        window = buildSkinnedWindow(*UIWizard::getGlobal(), controller);
    if (!window) {
        std::fprintf(stderr, "No skin pack could be used: the start window is built without one.\n");
        window = buildPlainWindow(volume);
    }
    window->setController(static_cast<CmObject*>(&controller));
    return window;
}

bool writeStartWindow(UWindow& window, const char* pngPath)
{
    window.redraw();
    OsWindow* native = window.getNativeWindow();
    if (native && native->writePng(pngPath)) {
        std::printf("No display: the start window was drawn headless and written to %s\n", pngPath);
        return true;
    }
    std::fprintf(stderr, "The start window could not be written to %s\n", pngPath);
    return false;
}

} // namespace vorn
