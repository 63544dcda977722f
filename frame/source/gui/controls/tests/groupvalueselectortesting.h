// Helpers of the grouped value selector tests: four media types as the owner's values, a window
// that shows the selector's list as its pop-up controller builds it, and a global skin with the
// pop-up's template, run with scripted clicks and keys.
#pragma once

#include "gui/controls/ugroupvalueselector.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/unumericvalue.h"
#include "storage/fdefaultpool.h"
#include "gui/tests/windowpixels.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn::groupvaluetest {

// Lets tests drive the grouped value selector in two ways: as a plain view in the test window, or
// inside the real modal pop-up. MediaTypes plays the owner and is passed by address to the
// controller or the pop-up, so it has to outlive both; choices land in its values, where chosen
// reads them. In the first way open comes before clickRow, titles and clientPixel, and close ends
// the round. In the second, queued steps run from the pop-up's own loop, because the call that
// shows it returns only once it has closed.
constexpr const char* kSection = "GroupValueSelectorTest";
constexpr uint8_t kVkReturn = 0x0D;
constexpr uint8_t kVkEscape = 0x1B;

// Four media types as values; the test decides which are offered and whether "all" is explicit.
class MediaTypes : public IGroupValueAccessor
{
public:
    // The two lists run in parallel: the name at an index belongs to the value at the same index,
    // so both grow together. adopt takes over the reference of new, which leaves the list as the
    // owner.
    MediaTypes()
    {
        for (const char* name : {"audio", "midi", "video", "marker"}) {
            names.push_back(name);
            values.push_back(IPtr<UIntValue>::adopt(new UIntValue(0, 1)));
        }
    }
    // An unknown name gives -1; callers test for it before the cast to size_t, where it would
    // become a huge index.
    int32_t indexOf(const ConstString& name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (name.compare(ConstString(names[i].c_str())) == 0)
                return int32_t(i);
        return -1;
    }
    bool hasAllRow() override { return true; }
    bool hasRecentCombinations() override { return true; }
    bool keepsExplicitAll() override { return explicitAll; }
    // Hidden values count too: isValueOffered leaves them out by name, while the indexes stay 0 to
    // 3.
    int32_t countValues() override { return int32_t(values.size()); }
    UValue* getValueAt(int32_t index) override { return index >= 0 && index < countValues() ? values[size_t(index)].get() : nullptr; }
    bool isValueOffered(const ConstString& name) override { return hidden.count(name.text8()) == 0; }
    // The index has to be below countValues(), as for getValueTitle; getValueAt answers others
    // with null.
    String getValueName(int32_t index) override { return String(ConstString(names[size_t(index)].c_str())); }
    String getValueTitle(int32_t index) override { return String(ConstString(("Type " + names[size_t(index)]).c_str())); }
    String getAllTitle() override { return String(ConstString("All Types")); }
    bool isValueChosen(const ConstString& name) override
    {
        const int32_t i = indexOf(name);
        return i >= 0 && values[size_t(i)]->getInt() != 0;
    }
    void setValueChosen(const ConstString& name, bool chosen) override
    {
        const int32_t i = indexOf(name);
        if (i >= 0)
            values[size_t(i)]->setInt(chosen ? 1 : 0);
    }
    // The map keeps its reference; the caller gets a bare pointer, null when the test set no icon
    // for the name.
    CmObject* getRowIcon(const ConstString& name) override
    {
        auto found = icons.find(name.text8());
        return found == icons.end() ? nullptr : found->second.get();
    }
    String getCombinationTitle(const ConstString& combination) override { return String(combination); }
    String getDefaultsSection() override { return String(ConstString(kSection)); }

    // In the order of names: with just midi and marker chosen it gives 0, 1, 0, 1.
    std::vector<int32_t> chosen() const
    {
        std::vector<int32_t> out;
        for (const auto& value : values)
            out.push_back(value->getInt());
        return out;
    }

    std::vector<std::string> names;
    std::vector<IPtr<UIntValue>> values;
    std::set<std::string> hidden;
    std::map<std::string, IPtr<UBitmap>> icons;
    bool explicitAll = true;
};

class GroupValueSelectorTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        controltest::ControlTest::SetUp();
        // The pool is shared by the tests of the process, so the section is emptied on both sides
        // of a test and nothing stored earlier shows up in this one.
        FDefaultPool::instance().removeSection(kSection, 0);
    }
    void TearDown() override
    {
        // The view leaves while the window still exists, since the base TearDown releases the
        // window. The section goes last because closing hands the choice back and may store under
        // it.
        close();
        controltest::ControlTest::TearDown();
        FDefaultPool::instance().removeSection(kSection, 0);
    }
    // Opens the list as the pop-up does: its controller builds and sizes it.
    void open()
    {
        controller_ = IPtr<GroupValueSelectorController>::adopt(new GroupValueSelectorController(&types_));
        // The node carries the same view name as the pop-up's template below and serves only to
        // create the view.
        auto* node = static_cast<FViewNode*>(FTagNode::createByKind(kTagView));
        node->setName(ConstString("GroupValueSelector"));
        view_ = controller_->createView(node, nullptr);
        delete node;
        // A failed assertion leaves only open itself; the caller goes on with a null view_, which
        // close accepts.
        ASSERT_NE(view_, nullptr);
        controller_->viewsCreated(view_, nullptr);
        // Tall enough for every row, so that each can be clicked.
        window_->setFrame(URect(kWindowLeft, kWindowTop, kWindowLeft + 400, kWindowTop + 400), false);
        // The window takes our reference here; close gets it back from removeView and releases it.
        show(view_);
        controller().flushDeferred();
        definition_ = static_cast<GroupValueSelectorDef*>(static_cast<UMatrixView*>(view_)->getDefinition());
    }
    // Closes the list: the choice goes back to the owner.
    void close()
    {
        if (!view_)
            return;
        window_->removeView(view_);
        view_->release();
        view_ = nullptr;
        definition_ = nullptr;
        controller().flushDeferred();
    }
    void clickRow(int32_t row)
    {
        UMatrixClient* client = static_cast<UMatrixView*>(view_)->getMatrixClient();
        URect cell;
        // The cell is in the client's own coordinates, which press turns into screen ones. The
        // click lands at half height: a cell from 32 to 64 is hit at y 48.
        ASSERT_TRUE(client->getCellRect(0, row, cell));
        press(client, UPoint(cell.left + 40, (cell.top + cell.bottom) / 2));
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < definition_->countRows(); ++i)
            out.push_back(definition_->rowAt(i)->getTitle().text8());
        return out;
    }
    std::vector<bool> chosenRows() const
    {
        std::vector<bool> out;
        for (int32_t i = 0; i < definition_->countRows(); ++i)
            out.push_back(definition_->rowAt(i)->isChosen());
        return out;
    }
    // Opens, clicks the value rows (1-based after the "all" row and the recent rows), closes.
    void chooseValues(std::vector<int32_t> valueIndexes)
    {
        open();
        // The value rows come last, so they are found from the end: 7 rows with 4 values give
        // first = 3, and index 2 clicks row 5. This needs a row for each value, so none may be
        // hidden.
        const int32_t first = definition_->countRows() - types_.countValues();
        for (int32_t index : valueIndexes)
            clickRow(first + index);
        close();
    }

    // The colour of the window pixel at a point of the list's client area.
    uint32_t clientPixel(int32_t x, int32_t y)
    {
        // Deferred changes run before the repaint, otherwise the pixel could show the state before
        // them.
        controller().flushDeferred();
        window_->redraw();
        UPoint at(x, y);
        static_cast<UMatrixView*>(view_)->getMatrixClient()->localToWindow(at);
        return painttest::windowPixel(window_, at.x, at.y);
    }
    URect cellOf(int32_t row)
    {
        URect cell;
        static_cast<UMatrixView*>(view_)->getMatrixClient()->getCellRect(0, row, cell);
        return cell;
    }

    MediaTypes types_;
    IPtr<GroupValueSelectorController> controller_;
    UView* view_ = nullptr;
    GroupValueSelectorDef* definition_ = nullptr;
};

class GroupValueSelectorPopupTest : public GroupValueSelectorTest
{
protected:
    void SetUp() override
    {
        GroupValueSelectorTest::SetUp();
        // Each idle pass of the pop-up's loop takes one step from the same queue that press uses.
        stepper_.step = [this] { runStep(); };
        controller().addIdleClient(&stepper_);
        const char* skin = R"(<skin><templates><template name="TypePopup" size="0,0,100,100">
  <view name="GroupValueSelector" size="0,0,100,100"/>
</template><template name="NoList" size="0,0,100,100"/></templates></skin>)";
        UIWizard* wizard = UIWizard::getGlobal();
        previous_ = wizard->getDescription();
        // Our own reference keeps the earlier skin alive while the test's is set. It is taken
        // before the assertion below, since TearDown runs even after a failed SetUp and releases
        // it.
        if (previous_)
            previous_->addRef();
        UIDescriptionParser parser(skin, int32_t(std::strlen(skin)));
        ASSERT_TRUE(parser.parseDescription());
        UIDescription* description = parser.takeDescription(true);
        wizard->setDescription(description);
        description->release();
        owner_ = new UView(URect(10, 10, 60, 30), ConstString("owner"));
        show(owner_);
    }
    void TearDown() override
    {
        // stepper_ is a member, so the controller has to drop its pointer before the fixture is
        // destroyed.
        controller().removeIdleClient(&stepper_);
        UIWizard::getGlobal()->setDescription(previous_);
        if (previous_)
            previous_->release();
        GroupValueSelectorTest::TearDown();
    }
    // The screen point in the middle of a row of the open pop-up.
    static Point rowPoint(int32_t row)
    {
        USelectorPopupWindow* open = UMatrixPopupSelector::getOpenPopup();
        // With no pop-up open the point lies off the screen, for row 0 at (-940, -984).
        const Point origin = open ? open->clientToScreen(Point(0, 0)) : Point(-1000, -1000);
        return Point(origin.x + 60, origin.y + row * GroupValueSelectorDef::kDefaultRowHeight + 16);
    }
    std::function<void()> clickAt(int32_t row)
    {
        // The point is worked out when the step runs, as the pop-up is not yet open when the step
        // is built, and anew for each event: if the press closes the pop-up, the release goes to
        // the off-screen point.
        return [this, row] {
            display().injectMouseMove(rowPoint(row));
            display().injectMouseButton(rowPoint(row), OsButton::kLeft, true);
            display().injectMouseButton(rowPoint(row), OsButton::kLeft, false);
        };
    }
    // Runs the pop-up of the template with the steps, then Escape.
    bool runPopup(GroupValueSelectorPopup& popup, const char* name, std::vector<std::function<void()>> steps)
    {
        steps_.assign(steps.begin(), steps.end());
        // A pop-up still open after the steps is closed, so that a failing test ends.
        steps_.push_back(key(kVkEscape));
        const bool shown = popup.popup(name, UPoint(400, 300), 0);
        // Steps are left over when the pop-up closed early or did not open; they must not run in a
        // later loop.
        steps_.clear();
        controller().flushDeferred();
        return shown;
    }
    bool runPopup(const char* name, std::vector<std::function<void()>> steps)
    {
        // This pop-up lasts for the call only; a test that inspects it afterwards passes its own
        // to the other overload.
        GroupValueSelectorPopup popup(&types_, owner_);
        return runPopup(popup, name, std::move(steps));
    }

    controltest::IdleStepper stepper_;
    UIDescription* previous_ = nullptr;
    UView* owner_ = nullptr;
};

} // namespace vorn::groupvaluetest
