// GTool: options and the default finishing of a gesture; the titles and icon of the selection and
// sizing tools.
#include "graphed/gtool.h"

#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "graphed/gmanipulator.h"
#include "graphed/gtoolpanel.h"
#include "graphed/gviewer.h"
#include "gui/skin/uiwizard.h"

namespace vorn {

GTool::GTool(const GTool& other)
    : CmObject(), name_(other.name_), flags_(other.flags_), selectionMask_(other.selectionMask_),
      options_(other.options_), currentOption_(other.currentOption_)
{
}

GTool::~GTool()
{
    if (GToolPanel* palette = palette_) {
        palette_ = nullptr;
        palette->toolGone();
        palette->release();
    }
}

bool GTool::openPalette(GEditController* editor)
{
    if (palette_)
        return true;
    if (options_.empty())
        return false;
    auto* palette = new GToolPanel(this, editor);
    if (!palette->open()) {
        palette->toolGone();
        palette->release();
        return false;
    }
    palette_ = palette;
    return true;
}

void GTool::updatePalette(bool showCurrent)
{
    if (palette_)
        palette_->markCurrentOption(showCurrent);
}

void GTool::paletteClosed(GToolPanel* palette)
{
    if (!palette || palette != palette_)
        return;
    palette_ = nullptr;
    palette->release();
}

bool GTool::finishManipulation(GManipulator* manipulator)
{
    return manipulator && manipulator->finish();
}

void GTool::setViewer(GViewer* viewer)
{
    viewer_ = viewer;
    tellViewer();
}

void GTool::tellViewer()
{
    if (!viewer_ || currentOption_ == kNoOption)
        return;
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("ToolConfigure"));
    message->setInt("OptionTag", currentOption_);
    message->setObject("Tool", this, false);
    viewer_->notify(message.get());
}

void GTool::addOption(const ConstString& title, int32_t tag, UBitmap* icon)
{
    if (options_.empty())
        currentOption_ = tag;
    options_.push_back({FString(title), tag, IPtr<UBitmap>(icon)});
}

void GTool::setOption(int32_t tag)
{
    currentOption_ = tag;
    changed(kMsgChanged);
    tellViewer();
}

FString GTool::getOptionTitle(int32_t index) const
{
    return index >= 0 && index < countOptions() ? options_[size_t(index)].title : FString();
}

UBitmap* GTool::getOptionIcon(int32_t index) const
{
    return index >= 0 && index < countOptions() ? options_[size_t(index)].icon.get() : nullptr;
}

void GTool::setOptionByIndex(int32_t index)
{
    if (index >= 0 && index < countOptions())
        setOption(options_[size_t(index)].tag);
}

int32_t GTool::getOptionIndex() const
{
    for (size_t i = 0; i < options_.size(); ++i)
        if (options_[i].tag == currentOption_)
            return int32_t(i);
    return -1;
}

FString GSelectTool::getTitle() const
{
    return FString(ConstString(UTranslator::translateText(u"Object Selection")));
}

FString GSizeTool::getTitle() const
{
    return FString(ConstString(UTranslator::translateText(u"Size Objects")));
}

UBitmap* GSizeTool::getIcon() const
{
    UIWizard* wizard = UIWizard::getGlobal();
    return wizard ? wizard->findBitmap("bmTrimIcon") : nullptr;
}

} // namespace vorn
