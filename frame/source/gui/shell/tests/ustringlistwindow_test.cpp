// Tests of the string-list window service as a component uses it: made through the class
// registry, filled line by line, shown, and its window left open or closed when it goes.
#include "gui/shell/ustringlistwindow.h"

#include "base/classfactory.h"
#include "gui/matrix/ustringlist.h"
#include "gui/os/oswindow.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/udocwindow.h"
#include "gui/skin/uscheme.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using shelltest::ShellTest;

// Keeps no state of its own, so each test makes the services it needs and lets them go at the end
// of a scope.
class StringListWindowTest : public ShellTest
{
protected:
    // The service as a component gets it: by its class identifier.
    IPtr<IStringListWindow> makeService()
    {
        FUnknown* made = ClassFactory::instance()->createInstance(IStringListWindow::iid().data());
        if (!made)
            return IPtr<IStringListWindow>();
        // The query comes before the release: service holds its own reference by then, so giving
        // back the creation reference leaves the object alive. In the other order the object could
        // be gone before it is asked.
        IPtr<IStringListWindow> service = vorn::queryInterface<IStringListWindow>(made);
        made->release();
        return service;
    }
};

TEST_F(StringListWindowTest, TheRegistryMakesItAndItAnswersUnexpectedBeforeOpen)
{
    IPtr<IStringListWindow> service = makeService();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->addLine(u"early"), kNotInitialized);
    EXPECT_EQ(service->clear(), kNotInitialized);
    EXPECT_EQ(service->show(true), kNotInitialized);
    EXPECT_EQ(service->countLines(), 0);
}

TEST_F(StringListWindowTest, OpenMakesTheWindowWithTheListAndLinesFillIt)
{
    IPtr<IStringListWindow> service = makeService();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->open(u"Scan Results"), kResultOk);
    // The refused second call must leave the first window as it is, which the title check below
    // confirms.
    EXPECT_EQ(service->open(u"Again"), kResultFalse) << "the window exists";
    // The cast holds because the class made for this identifier is a UStringListWindow. The window
    // and the list are read through that class here.
    auto* object = static_cast<UStringListWindow*>(service.get());
    UDocWindow* window = object->getWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::string(window->getTitle().text8()), "Scan Results");
    EXPECT_EQ(window->getWidth(), 500);
    UStringList* list = object->getList();
    ASSERT_NE(list, nullptr);
    // Taken from the window's own scheme, so the checks hold for whatever margin the scheme sets.
    // The list should then be 500 minus two margins wide.
    const int32_t margin = window->getScheme()->getMetric(UScheme::kMargin);
    EXPECT_EQ(list->getFrameRect().left, margin);
    EXPECT_EQ(list->getFrameRect().top, margin);
    EXPECT_EQ(list->getFrameRect().right, window->getWidth() - margin);
    EXPECT_EQ(list->getAttachment(), uint32_t(UView::kAttachAll));
    for (const char16_t* line : {u"one", u"two", u"three"})
        EXPECT_EQ(service->addLine(line), kResultOk);
    EXPECT_EQ(service->countLines(), 3);
    EXPECT_EQ(service->clear(), kResultOk);
    EXPECT_EQ(service->countLines(), 0);
}

TEST_F(StringListWindowTest, AShownWindowOutlivesTheServiceAndAHiddenOneCloses)
{
    // Declared outside the inner block so that these references keep both window objects readable
    // after the services are gone. With plain pointers the checks at the end could read a
    // destroyed window.
    IPtr<UDocWindow> shown;
    IPtr<UDocWindow> hidden;
    {
        IPtr<IStringListWindow> first = makeService();
        IPtr<IStringListWindow> second = makeService();
        ASSERT_TRUE(first && second);
        ASSERT_EQ(first->open(u"Shown"), kResultOk);
        ASSERT_EQ(second->open(u"Hidden"), kResultOk);
        // The second service is opened but not shown. That is the one difference between the two
        // when the block ends.
        ASSERT_EQ(first->show(true), kResultOk);
        shown = static_cast<UStringListWindow*>(first.get())->getWindow();
        hidden = static_cast<UStringListWindow*>(second.get())->getWindow();
        ASSERT_TRUE(shown && hidden);
        ASSERT_NE(shown->getNativeWindow(), nullptr);
        EXPECT_TRUE(shown->getNativeWindow()->isVisible());
        EXPECT_EQ(first->show(false), kResultOk);
        EXPECT_FALSE(shown->getNativeWindow()->isVisible());
        EXPECT_EQ(first->show(true), kResultOk);
        EXPECT_TRUE(shown->getNativeWindow()->isVisible());
    }
    EXPECT_FALSE(shown->isCanceled()) << "left open for the user";
    EXPECT_TRUE(shown->isOpen());
    EXPECT_TRUE(hidden->isCanceled());
    // The service no longer looks after this window, so the test closes it itself and leaves none
    // open behind it.
    shown->cancel();
}

} // namespace
} // namespace vorn
