// Tests of the value proxy and of meters fed through one: forwarded operations, target exchange
// while controls stay bound, the target's destruction, nested proxies, and a meter's pixels.
#include "gui/controls/uvalueproxy.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ubarscale.h"
#include "gui/controls/uvubarscale.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorn {
namespace {

using controllertest::ControllerTest;

// Counts the change reports it hears from one object.
class ChangeCounter : public CmObject
{
public:
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        // Other messages, such as the one for a destroyed object, are left out of the count.
        if (message == kMsgChanged)
            ++changes;
    }
    int changes = 0;
};

TEST(UValueProxy, ForwardsTheValueToItsTargetAndAnswersItsOwnWithout)
{
    auto target = IPtr<UIntValue>::adopt(new UIntValue(10, 20));
    target->setValue(15);
    auto proxy = IPtr<UValueProxy>::adopt(new UValueProxy(target));
    EXPECT_EQ(proxy->getInt(), 15);
    EXPECT_EQ(proxy->getMin(), 10);
    EXPECT_EQ(proxy->getMax(), 20);
    // (15 - 10) / (20 - 10) = 0.5, worked out from the target's range.
    EXPECT_FLOAT_EQ(proxy->getNormalized(), 0.5f);
    // Writes pass through to the target: 18 is stored there, and the increment takes it to 19.
    proxy->setInt(18);
    EXPECT_EQ(target->getInt(), 18);
    proxy->increment();
    EXPECT_EQ(target->getInt(), 19);
    EXPECT_EQ(proxy->getProxiedValue(), target.get());

    proxy->setTarget(nullptr);
    EXPECT_EQ(proxy->getTarget(), nullptr);
    EXPECT_EQ(proxy->getMax(), 1) << "a plain value's own range";
    // Without a target the write stays in the proxy, so the former target keeps its 19.
    proxy->setInt(5);
    EXPECT_EQ(target->getInt(), 19);
}

TEST(UValueProxy, TargetReportsReachTheDependentsAndExchangesToo)
{
    auto first = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto second = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto proxy = IPtr<UValueProxy>::adopt(new UValueProxy(first));
    auto counter = IPtr<ChangeCounter>::adopt(new ChangeCounter());
    proxy->addDependent(static_cast<IDependent*>(counter.get()));
    // The qualified call goes straight to FObject's version, past any override in the value
    // classes.
    first->FObject::changed(kMsgChanged);
    EXPECT_EQ(counter->changes, 1);
    proxy->setTarget(second);
    // The exchange itself counts as one change, taking the count from 1 to 2, since a dependent
    // has to read the new target.
    EXPECT_EQ(counter->changes, 2);
    first->FObject::changed(kMsgChanged);
    EXPECT_EQ(counter->changes, 2) << "the old target is no longer heard";
    proxy->setTarget(second);
    EXPECT_EQ(counter->changes, 2) << "the same target with the same binding reports nothing";
    // The counter is taken off the proxy while both objects still exist; they are released at the
    // end of the scope.
    FObject::removeDependent(static_cast<IDependent*>(proxy.get()), counter);
}

TEST(UValueProxy, TakesTheTargetsControllerAndForgetsADestroyedTarget)
{
    auto owner = IPtr<ChangeCounter>::adopt(new ChangeCounter());
    // A raw pointer, because this test counts the references by hand: one from new, one more from
    // the proxy.
    UIntValue* target = new UIntValue(0, 10);
    target->setController(owner, 7, false);
    auto proxy = IPtr<UValueProxy>::adopt(new UValueProxy(target));
    // Nothing was set on the proxy itself; the controller and the tag 7 come from the target.
    EXPECT_EQ(proxy->getControllerObject(), owner.get());
    EXPECT_EQ(proxy->getTag(), 7);
    target->release();
    EXPECT_EQ(target->getRefCount(), 1) << "the proxy holds the last reference";
    // This gives up the last reference and destroys the target, so the raw pointer must not be
    // used from here on.
    proxy->setTarget(nullptr);
    EXPECT_EQ(proxy->getControllerObject(), nullptr);

    UIntValue* doomed = new UIntValue(0, 10);
    auto holder = IPtr<UValueProxy>::adopt(new UValueProxy(doomed));
    // The owner destroys the value behind the proxy's back (the proxy's reference gone too).
    doomed->release();
    // Two references existed, one from new and one from the proxy. The second release therefore
    // destroys the value while the holder still points at it, and the holder must drop the pointer
    // on hearing of the destruction, or it would be left dangling.
    doomed->release();
    EXPECT_EQ(holder->getTarget(), nullptr);
}

TEST(UValueProxy, FinalTargetLooksThroughNestedProxies)
{
    auto plain = IPtr<UFloatValue>::adopt(new UFloatValue(0.0f, 1.0f));
    auto inner = IPtr<UValueProxy>::adopt(new UValueProxy(plain));
    auto outer = IPtr<UValueProxy>::adopt(new UValueProxy(inner));
    // getTarget() goes one step, to the inner proxy; getFinalTarget() follows the chain to the
    // first value that is not a proxy.
    EXPECT_EQ(outer->getTarget(), inner.get());
    EXPECT_EQ(outer->getFinalTarget(), plain.get());
    EXPECT_STREQ(outer->className(), "UValueProxy");
    EXPECT_TRUE(outer->isTypeOf("UValue", true));
}

// Paints the lit part red and the rest white.
void paintParts(int32_t part, UBarScale*, UDrawPort& port, const URect& rect)
{
    port.setBrush(UBrush(UColor(uint32_t(part == UBarScale::kLit ? 0xFF0000 : 0xFFFFFF))));
    port.fillRect(rect);
}

// Records the threads on which it hears change reports.
class ThreadRecorder : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override
    {
        // The list has no lock. The test reads it only after join(), which orders any write by the
        // worker before the read.
        if (message == kMsgChanged)
            threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::thread::id> threads;
};

class ProxyThreadTest : public ControllerTest
{
};

// Controls bound to the proxy draw on the GUI thread only: a target exchanged on another thread
// is reported from the GUI thread's idle delivery, not from the thread that exchanged it.
TEST_F(ProxyThreadTest, ATargetExchangedOnAnotherThreadIsReportedOnTheGuiThread)
{
    auto first = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto second = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    second->setValue(40);
    auto proxy = IPtr<UValueProxy>::adopt(new UValueProxy(first));
    auto recorder = IPtr<ThreadRecorder>::adopt(new ThreadRecorder());
    proxy->addDependent(static_cast<IDependent*>(recorder.get()));

    std::thread worker([&] { proxy->setTarget(second); });
    // After the join the exchange is complete, yet its report is still pending: the new target can
    // be read at once, while the dependents hear of it later.
    worker.join();
    EXPECT_EQ(proxy->getTarget(), second.get());
    EXPECT_TRUE(recorder->threads.empty()) << "nothing is told on the worker thread";
    // Delivers the waiting report on this thread, exactly once.
    controller().idle(false);
    ASSERT_EQ(recorder->threads.size(), 1u);
    EXPECT_EQ(recorder->threads[0], std::this_thread::get_id());

    // The count goes from 1 to 2 without another idle() call, as nothing is deferred on the GUI
    // thread.
    proxy->setTarget(first);
    EXPECT_EQ(recorder->threads.size(), 2u) << "on the GUI thread at once";
    FObject::removeDependent(static_cast<IDependent*>(proxy.get()), recorder);
}

class ProxyMeterTest : public ControllerTest
{
protected:
    void TearDown() override
    {
        // Tests that never call open() have no window to release.
        if (window)
            window->release();
    }
    void open(UView* view)
    {
        window = new UWindow(URect(100, 100, 200, 220), ConstString("meter"));
        window->addView(view);
        // A failed ASSERT returns from this helper only; the calling test runs on.
        ASSERT_TRUE(window->open());
    }
    void paint()
    {
        // Waiting reports are delivered first, so the redraw shows the values as they are now.
        controller().flushDeferred();
        window->redraw();
    }
    uint32_t pixel(int32_t x, int32_t y) const { return painttest::windowPixel(window, x, y); }

    UWindow* window = nullptr;
};

TEST_F(ProxyMeterTest, LevelMeterReadsTheFloatBehindAProxy)
{
    auto level = IPtr<UFloatValue>::adopt(new UFloatValue(0.0f, 1.0f));
    level->setFloat(1.0f);
    auto ints = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    // The integer is at its maximum, where its normalized value would be 1. The 0 expected below
    // therefore comes from the target's type, not from its value.
    ints->setValue(100);
    auto proxy = IPtr<UValueProxy>::adopt(new UValueProxy(level));
    auto peakProxy = IPtr<UValueProxy>::adopt(new UValueProxy(ints));
    auto meter = IPtr<UVuBarScale>::adopt(new UVuBarScale(URect(0, 0, 10, 100), UBarScale::kVertical, nullptr, proxy,
                                                          peakProxy));
    EXPECT_FLOAT_EQ(meter->getNormalizedValue(), float(UVuBarScale::meterPosition(1.0f)));
    EXPECT_FLOAT_EQ(meter->getNormalizedSecond(), 0.0f) << "an integer target shows 0";
    proxy->setTarget(nullptr);
    // With no target behind the proxy the meter falls back to 0 instead of keeping its last level.
    EXPECT_FLOAT_EQ(meter->getNormalizedValue(), 0.0f);
}

TEST_F(ProxyMeterTest, BarBoundToAProxyRedrawsWhenTheTargetOrTheTargetsValueChanges)
{
    auto first = IPtr<UFloatValue>::adopt(new UFloatValue(0.0f, 1.0f));
    auto second = IPtr<UFloatValue>::adopt(new UFloatValue(0.0f, 1.0f));
    first->setFloat(0.25f);
    second->setFloat(0.75f);
    auto proxy = IPtr<UValueProxy>::adopt(new UValueProxy(first));
    open(new UBarScale(URect(0, 0, 20, 100), UBarScale::kVertical, paintParts, proxy, nullptr));
    paint();
    // The bar fills from the bottom of its 100 rows: 0.25 lights the lowest 25, rows 75 to 99, so
    // row 75 is red and row 74 white.
    EXPECT_EQ(pixel(10, 75), 0xFF0000u);
    EXPECT_EQ(pixel(10, 74), 0xFFFFFFu);
    // Only the target is touched; the bar knows just the proxy, which has to pass the change on.
    // The edge moves to 100 - 50 = 50.
    first->setFloat(0.5f);
    paint();
    EXPECT_EQ(pixel(10, 50), 0xFF0000u);
    EXPECT_EQ(pixel(10, 49), 0xFFFFFFu);
    // No value changes here, only the target. Reading 0.75 puts the edge at 100 - 75 = 25.
    proxy->setTarget(second);
    paint();
    EXPECT_EQ(pixel(10, 25), 0xFF0000u);
    EXPECT_EQ(pixel(10, 24), 0xFFFFFFu);
}

} // namespace
} // namespace vorn
