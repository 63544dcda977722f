// The user-interface script context, its global objects and script classes, and UIScript.
#include "gui/os/win/uiscriptcontext.h"

#include "base/fstring.h"
#include "collect/fconsole.h"
#include "collect/fmessage.h"
#include "gui/app/utimer.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/upen.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/fresnode.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uview.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace vorn {

namespace {

// Gives user-interface scripts their global objects and classes, and runs compiled scripts against
// a view. ensureGlobal makes the global context, registerGlobals hands its engine the port,
// scheme, skin, alert, console and view objects along with the Bitmap, Rect and Timer classes, and
// releaseGlobal drops the context again. UIScript::compile needs that context, and runForView
// binds a view to the port and view objects for the length of one run. The script classes describe
// themselves in member tables, whose ids come back to getProperty, setProperty and invoke.
UIScriptContext* gGlobalContext = nullptr;
// The engine list ensureGlobal made, released with the global context.
FScriptEngineList* gOwnedEngineList = nullptr;

// Used in place of a missing table, so that such a class still has one entry and a non-null
// pointer.
constexpr ScriptMember kNoMembers[] = {{ScriptMember::kEmptyMemberId, 0, "", 0, 0, ""}};

// The count passed for a null table is ignored and replaced by 1, the single entry of kNoMembers.
// Table pointers are stored as given, so the tables must live as long as the record; the callers
// use function-local statics for both.
ScriptClassInfo makeInfo(const char* name, ScriptCreateFunction create, const ScriptMember* properties,
                         int32_t propertyCount, const ScriptMember* methods, int32_t methodCount)
{
    ScriptClassInfo info{};
    // info is zeroed and at most kNameSize - 1 characters are copied, so a longer name is cut but
    // still terminated.
    std::strncpy(info.name, name, ScriptClassInfo::kNameSize - 1);
    info.create = create;
    info.propertyCount = properties ? propertyCount : 1;
    info.properties = properties ? properties : kNoMembers;
    info.methodCount = methods ? methodCount : 1;
    info.methods = methods ? methods : kNoMembers;
    return info;
}

// The text of a value (8-bit texts are UTF-8, as the engine hands them over); false for others.
bool readText(const FVariant& value, String& out)
{
    if (const char* text = value.getString8()) {
        out.assignUtf8(text);
        return true;
    }
    if (const char16_t* text = value.getString16()) {
        out = String(text);
        return true;
    }
    return false;
}

// A non-empty 8-bit text argument, or null.
const char* text8Argument(const ScriptArguments& arguments, int32_t index)
{
    // A missing argument and an empty text both come back as null, so callers need one test only.
    if (index >= arguments.count)
        return nullptr;
    const char* text = arguments.values[index].getString8();
    return text && *text ? text : nullptr;
}

// An edge or size computed from two others, kept within 32 bits as the edges are.
int32_t clampedSum(int64_t a, int64_t b)
{
    // The sum is formed in 64 bits before clamping. Edges at -2000000000 and 2000000000 are
    // 4000000000 apart, which comes back as 2147483647 instead of wrapping to a negative number.
    return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// 0x00BBGGRR to a colour.
UColor scriptColor(int32_t value)
{
    const uint32_t bgr = uint32_t(value);
    // Swaps the outer bytes: 0x00102030 (blue 0x10, green 0x20, red 0x30) becomes 0x00302010, with
    // red highest, for UColor. The top byte is masked away.
    return UColor(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

// A colour as 0x00BBGGRR from the high byte of each channel.
int64_t scriptColorValue(const UColor& colour)
{
    // The channels are 16 bits wide. Red 0x3000, green 0x2000 and blue 0x1000 give 0x30, 0x2000
    // and 0x100000, together 0x102030; green needs no shift since its high byte already sits in
    // place.
    return int64_t((colour.red >> 8) | (colour.green & 0xFF00) | (uint32_t(colour.blue >> 8) << 16));
}

// Accepts the call and does nothing, so scripts that use DebugPrint run on without output or
// error.
tresult debugPrint(const ScriptArguments& arguments, FVariant& result) { return kResultOk; }

} // namespace

// ---- USDrawDevice ----

USDrawDevice::~USDrawDevice() { setPort(nullptr); }

// The number after each name matches the argument count that invoke checks for that id. No create
// function is given; scripts get the one object that registerGlobals sets as a global.
const ScriptClassInfo* USDrawDevice::getClass()
{
    static const ScriptMember methods[] = {{kLineTo, 0, "lineTo", 2, 0, nullptr},
                                           {kMoveTo, 0, "moveTo", 2, 0, nullptr},
                                           {kSetPen, 0, "setPen", 1, 0, nullptr},
                                           {kDrawString, 0, "drawString", 3, 0, nullptr},
                                           {kDrawBitmap, 0, "drawBitmap", 3, 0, nullptr}};
    static const ScriptClassInfo info = makeInfo("Port", nullptr, nullptr, 0, methods, 5);
    return &info;
}

// Takes over the caller's reference instead of adding one: setView passes a new UDrawPort and lets
// go of it. The previous port is released, so null ends this object's use of a port.
void USDrawDevice::setPort(UDrawPort* port)
{
    if (port_)
        port_->release();
    port_ = port;
}

tresult USDrawDevice::invoke(int8_t id, const ScriptArguments& arguments, FVariant& result)
{
    // A script may keep the port object beyond its run; with no port set, its calls then fail
    // here.
    if (!port_)
        return kResultFalse;
    // Does not check the index, so each case compares arguments.count before using it.
    const auto number = [&](int32_t index) { return toInt(arguments.values[index]); };
    switch (id) {
    case kLineTo:
    case kMoveTo:
        if (arguments.count < 2)
            break;
        if (id == kLineTo)
            port_->lineTo(UPoint(number(0), number(1)));
        else
            port_->moveTo(UPoint(number(0), number(1)));
        break;
    case kSetPen: {
        if (arguments.count < 1)
            break;
        const FVariant& value = arguments.values[0];
        // A value that is not an integer selects colour 0, black, rather than leaving the old pen.
        port_->setPen(UPen(scriptColor((value.getType() & FVariant::kInteger) ? int32_t(value.getInt()) : 0)));
        break;
    }
    case kDrawString: {
        String text;
        if (arguments.count < 3 || !readText(arguments.values[0], text))
            break;
        port_->drawStringAt(text.text16(), UPoint(number(1), number(2)));
        break;
    }
    case kDrawBitmap: {
        // isOfClass has to come first, since the static_cast below does not check the type itself.
        if (arguments.count < 3 || !isOfClass(arguments.values[0], "Bitmap"))
            break;
        auto* bitmap = static_cast<USBitmap*>(fromVariant(arguments.values[0]));
        // A Bitmap created with a refused size has no bitmap behind it, so being of the right
        // class is not enough.
        if (bitmap && bitmap->getBitmap())
            port_->drawBitmapAt(bitmap->getBitmap(), UPoint(number(1), number(2)), 3);
        break;
    }
    default:
        break;
    }
    return kResultOk;
}

// ---- USView ----

const ScriptClassInfo* USView::getClass()
{
    static const ScriptMember properties[] = {
        {kTitle, 0, "title", 0, 0, nullptr}, {kWidth, 0, "width", 0, 0, nullptr}, {kHeight, 0, "height", 0, 0, nullptr}};
    static const ScriptClassInfo info = makeInfo("View", nullptr, properties, 3, nullptr, 0);
    return &info;
}

tresult USView::getProperty(int8_t id, FVariant& value)
{
    if (!view_)
        return kResultFalse;
    switch (id) {
    case kTitle: {
        const char16_t* name = view_->getName().text16();
        size_t length = 0;
        while (name && name[length])
            ++length;
        // The value gets a terminated copy, independent of later changes to the view's name. A
        // name of two characters needs an array of three, of which memcpy fills the first two; a
        // null name becomes an empty text. Nothing here deletes the array: it is handed over to
        // the value.
        char16_t* copy = new char16_t[length + 1];
        std::memcpy(copy, name ? name : u"", length * sizeof(char16_t));
        copy[length] = 0;
        value.setString16(copy, true);
        break;
    }
    case kWidth:
        value.setInt(view_->getWidth());
        break;
    case kHeight:
        value.setInt(view_->getHeight());
        break;
    default:
        break;
    }
    return kResultOk;
}

tresult USView::setProperty(int8_t id, const FVariant& value)
{
    if (!view_)
        return kResultFalse;
    String text;
    // Only the title can be written; other ids and values without a text are ignored, yet still
    // answered with kResultOk.
    if (id == kTitle && readText(value, text))
        view_->setName(text);
    return kResultOk;
}

// ---- USScheme ----

const ScriptClassInfo* USScheme::getClass()
{
    // Built once, on first use: metrics come first with ids from 0, colours follow with ids from
    // kFirstColorId. Position and id are separate, so the colour with index 2 sits at kMetricCount
    // + 2 but has the id kFirstColorId + 2. getProperty takes an int8_t, so the highest id must
    // not pass 127.
    static const std::array<ScriptMember, UScheme::kMetricCount + UScheme::kColorCount> properties = [] {
        std::array<ScriptMember, UScheme::kMetricCount + UScheme::kColorCount> table{};
        for (int32_t i = 0; i < UScheme::kMetricCount; ++i)
            table[size_t(i)] = {i, 0, UScheme::sizeName(i), 0, 0, nullptr};
        for (int32_t i = 0; i < UScheme::kColorCount; ++i)
            table[size_t(UScheme::kMetricCount + i)] = {kFirstColorId + i, 0, UScheme::colorName(i), 0, 0, nullptr};
        return table;
    }();
    static const ScriptMember methods[] = {{0, 0, "getColor", 1, 0, nullptr}};
    static const ScriptClassInfo info =
        makeInfo("Scheme", nullptr, properties.data(), int32_t(properties.size()), methods, 1);
    return &info;
}

tresult USScheme::getProperty(int8_t id, FVariant& value)
{
    // Looked up at each read, so a change of the default scheme shows at once. The scheme of the
    // view a script runs for is not consulted.
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    if (!scheme || id < 0 || id >= kFirstColorId + UScheme::kColorCount)
        return kResultFalse;
    // Ids below kFirstColorId serve directly as metric indices; the rest are colours counted from
    // it, as laid out in getClass.
    if (id < kFirstColorId)
        value.setInt(scheme->getMetric(id));
    else
        value.setInt(scriptColorValue(scheme->getColor(id - kFirstColorId)));
    return kResultOk;
}

tresult USScheme::invoke(int8_t id, const ScriptArguments& arguments, FVariant& result)
{
    const char* name = text8Argument(arguments, 0);
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    // An unusable call leaves result unset but does not count as a failure.
    if (id != 0 || !name || !scheme)
        return kResultOk;
    // Starts as black, so there is a defined value to return even if the lookup writes none.
    UColor colour(uint16_t(0), uint16_t(0), uint16_t(0));
    scheme->getColor(name, colour);
    result.setInt(scriptColorValue(colour));
    return kResultOk;
}

// ---- USSkin ----

const ScriptClassInfo* USSkin::getClass()
{
    static const ScriptMember methods[] = {{kGetBitmap, 0, "getBitmap", 1, 0, nullptr},
                                           {kAddBitmap, 0, "addBitmap", 2, 0, nullptr}};
    static const ScriptClassInfo info = makeInfo("Skin", nullptr, nullptr, 0, methods, 2);
    return &info;
}

// getBitmap answers from cache_ when it can, so a name gives the same script object until
// skinChanged. addBitmap instead puts the bitmap behind a Bitmap object into the description's
// resource section under the given name. Both need a wizard with a description; without one
// nothing happens and the call still succeeds.
tresult USSkin::invoke(int8_t id, const ScriptArguments& arguments, FVariant& result)
{
    const char* name = text8Argument(arguments, 0);
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    if (!name || !description)
        return kResultOk;
    if (id == kGetBitmap) {
        auto cached = cache_.find(name);
        if (cached == cache_.end()) {
            UBitmap* bitmap = description->getBitmap(name);
            // A name that is not found is not cached either, so a later call looks it up again.
            if (!bitmap)
                return kResultFalse;
            // adopt takes the wrapper's first reference, and the wrapper adds its own to the
            // bitmap, which therefore lives at least as long as the cache entry.
            cached = cache_.emplace(name, IPtr<FScriptObject>::adopt(new USBitmap(bitmap))).first;
        }
        result.setObject(static_cast<IScriptObject*>(cached->second.get()));
    } else if (id == kAddBitmap) {
        if (arguments.count < 2 || !isOfClass(arguments.values[1], "Bitmap"))
            return kResultOk;
        auto* holder = static_cast<USBitmap*>(fromVariant(arguments.values[1]));
        FTagNode* resources = description->getRootSection(kTagResources);
        if (!holder || !holder->getBitmap() || !resources)
            return kResultOk;
        auto* node = new FBitmapNode;
        node->setName(ConstString(name));
        node->setBitmap(holder->getBitmap());
        resources->addChild(node);
    }
    return kResultOk;
}

// The cached wrappers still hold bitmaps of the previous skin; without clearing, getBitmap would
// go on returning them.
void USSkin::skinChanged() { cache_.clear(); }

// ---- USAlert ----

const ScriptClassInfo* USAlert::getClass()
{
    static const ScriptMember methods[] = {{0, 0, "warn", 1, 0, nullptr}};
    static const ScriptClassInfo info = makeInfo("Alert", nullptr, nullptr, 0, methods, 1);
    return &info;
}

tresult USAlert::invoke(int8_t id, const ScriptArguments& arguments, FVariant& result)
{
    String text;
    // Values without a text and empty texts are ignored, so no blank box appears.
    if (id == 0 && arguments.count > 0 && readText(arguments.values[0], text) && !text.isEmpty())
        showAlert(text.text16(), kAlertWarning);
    return kResultOk;
}

// ---- USConsole ----

const ScriptClassInfo* USConsole::getClass()
{
    static const ScriptMember methods[] = {{0, 0, "print", 1, 0, nullptr}};
    static const ScriptClassInfo info = makeInfo("Console", nullptr, nullptr, 0, methods, 1);
    return &info;
}

tresult USConsole::invoke(int8_t id, const ScriptArguments& arguments, FVariant& result)
{
    String text;
    // The console is fetched from the context at each call and may be absent, in which case the
    // text is dropped.
    if (id == 0 && arguments.count > 0 && readText(arguments.values[0], text) && !text.isEmpty() && context_ &&
        context_->getConsole())
        context_->getConsole()->write(text.text16());
    return kResultOk;
}

// ---- USRect ----

USRect::USRect(const ScriptArguments& arguments)
{
    // Two numbers are a size, with left and top kept at their initial values; four are the edges.
    // Other counts leave the initial values in place.
    if (arguments.count == 2) {
        right_ = toInt(arguments.values[0]);
        bottom_ = toInt(arguments.values[1]);
    } else if (arguments.count == 4) {
        left_ = toInt(arguments.values[0]);
        top_ = toInt(arguments.values[1]);
        right_ = toInt(arguments.values[2]);
        bottom_ = toInt(arguments.values[3]);
    }
}

const ScriptClassInfo& USRect::classInfo()
{
    static const ScriptMember properties[] = {{kLeft, 0, "left", 0, 0, nullptr},   {kTop, 0, "top", 0, 0, nullptr},
                                              {kRight, 0, "right", 0, 0, nullptr}, {kBottom, 0, "bottom", 0, 0, nullptr},
                                              {kWidth, 0, "width", 0, 0, nullptr}, {kHeight, 0, "height", 0, 0, nullptr}};
    static const ScriptMember methods[] = {{0, 0, "set", 4, 0, nullptr}};
    static const ScriptClassInfo info = makeInfo(
        "Rect",
        [](const ScriptCreation& creation) -> IScriptObject* {
            return new USRect(ScriptArguments{creation.count, creation.values});
        },
        properties, 6, methods, 1);
    return info;
}

tresult USRect::getProperty(int8_t id, FVariant& value)
{
    // Indexed by id, so the order must match kLeft to kHeight. Width and height are not stored but
    // computed: left 10 and right 30 give 20. Widening an edge before negating it keeps the
    // smallest 32-bit value from overflowing.
    const int32_t values[] = {left_, top_, right_, bottom_, clampedSum(right_, -int64_t(left_)),
                              clampedSum(bottom_, -int64_t(top_))};
    if (id < 0 || id > kHeight)
        return kResultFalse;
    value.setInt(values[id]);
    return kResultOk;
}

tresult USRect::setProperty(int8_t id, const FVariant& value)
{
    const int32_t number = toInt(value);
    switch (id) {
    case kLeft:
        left_ = number;
        break;
    case kTop:
        top_ = number;
        break;
    case kRight:
        right_ = number;
        break;
    case kBottom:
        bottom_ = number;
        break;
    case kWidth:
        // Setting the width moves the right edge and keeps the left: with left 10, width 50 gives
        // right 60. Setting left or right moves that edge alone, so the width changes with it.
        right_ = clampedSum(left_, number);
        break;
    case kHeight:
        bottom_ = clampedSum(top_, number);
        break;
    default:
        return kResultFalse;
    }
    return kResultOk;
}

tresult USRect::invoke(int8_t id, const ScriptArguments& arguments, FVariant& result)
{
    // Fewer than four arguments change nothing, so the edges are never partly set.
    if (id == 0 && arguments.count >= 4) {
        left_ = toInt(arguments.values[0]);
        top_ = toInt(arguments.values[1]);
        right_ = toInt(arguments.values[2]);
        bottom_ = toInt(arguments.values[3]);
    }
    return kResultOk;
}

// ---- USBitmap ----

USBitmap::USBitmap(const ScriptArguments& arguments)
{
    // Missing arguments take the fallback, so a call with none asks for a bitmap of 1 by 1.
    const auto argument = [&](int32_t index, int32_t fallback) {
        return index < arguments.count ? toInt(arguments.values[index]) : fallback;
    };
    const int32_t width = argument(0, 1);
    const int32_t height = argument(1, 1);
    // Sizes a script asks for are kept within what a bitmap can hold; a negative height is a
    // top-down bitmap.
    constexpr int32_t kLargest = 16384;
    // A height of -200 passes, while a width of 0 or 20000 does not. Then no bitmap is made:
    // getProperty fails, and drawBitmap and addBitmap skip the object.
    if (width > 0 && width <= kLargest && height != 0 && height >= -kLargest && height <= kLargest)
        bitmap_ = new UDIBitmap(Point(width, height), argument(2, 0));
}

USBitmap::USBitmap(UBitmap* bitmap) : bitmap_(bitmap)
{
    // A shared bitmap needs a further reference, whereas one made from script arguments already
    // has its first; the destructor releases one either way.
    if (bitmap_)
        bitmap_->addRef();
}

USBitmap::~USBitmap()
{
    if (bitmap_)
        bitmap_->release();
}

const ScriptClassInfo& USBitmap::classInfo()
{
    static const ScriptMember properties[] = {{0, 0, "width", 0, 0, nullptr}, {1, 0, "height", 0, 0, nullptr}};
    static const ScriptClassInfo info = makeInfo(
        "Bitmap",
        [](const ScriptCreation& creation) -> IScriptObject* {
            return new USBitmap(ScriptArguments{creation.count, creation.values});
        },
        properties, 2, nullptr, 0);
    return info;
}

tresult USBitmap::getProperty(int8_t id, FVariant& value)
{
    if (!bitmap_ || id < 0 || id > 1)
        return kResultFalse;
    value.setInt(id == 0 ? bitmap_->getWidth() : bitmap_->getHeight());
    return kResultOk;
}

// ---- USTimer ----

USTimer::USTimer(FScriptContext* context, const ScriptArguments& arguments) : context_(context)
{
    // A period of 0 is ignored and the initial one stays.
    if (arguments.count > 0 && toInt(arguments.values[0]) != 0)
        period_ = toInt(arguments.values[0]);
    if (arguments.count > 1 && arguments.values[1].getObject())
        onTimer_ = arguments.values[1];
}

// Stops the running UTimer, which was created with this object as its target and must not notify
// it once it is gone.
USTimer::~USTimer() { kill(); }

const ScriptClassInfo& USTimer::classInfo()
{
    static const ScriptMember properties[] = {{kPeriod, 0, "period", 0, 0, nullptr},
                                              {kOnTimer, 0, "onTimer", 0, 0, nullptr}};
    static const ScriptMember methods[] = {{kStart, 0, "start", 0, 0, nullptr}, {kKill, 0, "kill", 0, 0, nullptr}};
    static const ScriptClassInfo info = makeInfo(
        "Timer",
        [](const ScriptCreation& creation) -> IScriptObject* {
            // The host context is known only as an FUnknown, so its class is checked before the
            // cast. If the check fails, the timer gets a null context: it can still start, but its
            // first tick finds no engine and stops it.
            FUnknown* host = creation.context ? creation.context->getHostContext() : nullptr;
            CmObject* object = toCmObject(host);
            auto* context = object && object->isTypeOf("FScriptContext") ? static_cast<FScriptContext*>(object) : nullptr;
            return new USTimer(context, ScriptArguments{creation.count, creation.values});
        },
        properties, 2, methods, 2);
    return info;
}

tresult USTimer::getProperty(int8_t id, FVariant& value)
{
    if (id == kPeriod)
        value.setInt(period_);
    else if (id == kOnTimer)
        value = onTimer_;
    else
        return kResultFalse;
    return kResultOk;
}

tresult USTimer::setProperty(int8_t id, const FVariant& value)
{
    if (id == kPeriod) {
        // Kept for the next start, since a running UTimer was created with the earlier period;
        // zero is ignored.
        if (toInt(value) != 0)
            period_ = toInt(value);
    } else if (id == kOnTimer) {
        if (value.getObject())
            onTimer_ = value;
        else
            onTimer_.empty();
    } else {
        return kResultFalse;
    }
    return kResultOk;
}

tresult USTimer::invoke(int8_t id, const ScriptArguments& arguments, FVariant& result)
{
    if (id == kStart) {
        // The script gets 1 if the timer runs, also when it was running already, and 0 along with
        // a raised error when no callback is set.
        result.setInt(1);
        if (timer_)
            return kResultOk;
        if (onTimer_.getObject()) {
            timer_ = new UTimer(this, 0, period_);
        } else {
            if (context_ && context_->getEngineContext())
                context_->getEngineContext()->raiseError("Timer::onTimer not assigned!", 0);
            result.setInt(0);
        }
    } else if (id == kKill) {
        kill();
    }
    return kResultOk;
}

int64_t USTimer::notify(FMessage* message)
{
    if (!message || !message->isId("Timer"))
        return FScriptObject::notify(message);
    // A tick that arrives after kill is swallowed without calling the script.
    if (!timer_)
        return 1;
    // The callback may drop the script's last reference to this timer.
    IPtr<USTimer> holder(this);
    FVariant result;
    IScriptContext* engine = context_ ? context_->getEngineContext() : nullptr;
    const bool called = engine && engine->callFunction(nullptr, onTimer_, ScriptArguments{0, nullptr}, result) == kResultOk;
    // The timer goes on only while the callback returns a non-zero integer. A script error, a
    // missing engine, another kind of result or 0 stops it; if the callback has already killed the
    // timer, this kill finds nothing to do.
    if (!called || !(result.getType() & FVariant::kInteger) || result.getInt() == 0)
        kill();
    return 1;
}

void USTimer::kill()
{
    if (!timer_)
        return;
    // timer_ is cleared before dispose, so a tick or another kill arriving meanwhile finds no
    // timer.
    UTimer* running = timer_;
    timer_ = nullptr;
    running->dispose();
}

// ---- UIScriptContext ----

UIScriptContext::UIScriptContext(IScriptContext* engineContext) : FScriptContext(engineContext)
{
    // The first context made becomes the global one; ensureGlobal relies on this and does not
    // store the pointer itself.
    if (!gGlobalContext)
        gGlobalContext = this;
}

UIScriptContext::~UIScriptContext()
{
    // Script code may still hold the port object, so its port is released here rather than left
    // until that object ends.
    if (portObject_)
        portObject_->setPort(nullptr);
    if (gGlobalContext == this)
        gGlobalContext = nullptr;
}

UIScriptContext* UIScriptContext::global() { return gGlobalContext; }

// Finds or makes the engine list, gets an engine context from it and builds the global context
// around that. If no engine context comes back the result is false, and a list made here stays in
// gOwnedEngineList until releaseGlobal. Once the global context exists, further calls return true
// at once.
bool UIScriptContext::ensureGlobal()
{
    if (gGlobalContext)
        return true;
    FScriptEngineList* engines = FScriptEngineList::instance();
    if (!engines)
        engines = gOwnedEngineList = new FScriptEngineList;
    IPtr<IScriptContext> engineContext = IPtr<IScriptContext>::adopt(engines->getContext());
    if (!engineContext)
        return false;
    // The constructor puts the object into gGlobalContext, and its first reference is the one
    // releaseGlobal drops.
    new UIScriptContext(engineContext);
    gGlobalContext->registerGlobals();
    return true;
}

void UIScriptContext::releaseGlobal()
{
    // Cleared first: a context someone else still holds is no longer the global one, so a second
    // release cannot take that holder's reference.
    if (UIScriptContext* context = gGlobalContext) {
        gGlobalContext = nullptr;
        context->release();
    }
    // The list goes after the context, whose engine came from it. Only a list made by ensureGlobal
    // is released; one that was already there is left alone.
    if (gOwnedEngineList) {
        FScriptEngineList* engines = gOwnedEngineList;
        gOwnedEngineList = nullptr;
        engines->release();
    }
}

bool UIScriptContext::registerGlobals()
{
    IScriptContext* engine = getEngineContext();
    if (!engine)
        return false;
    // The members hold references of their own, since setView and the destructor go on using these
    // objects after registration.
    portObject_ = IPtr<USDrawDevice>::adopt(new USDrawDevice);
    engine->setGlobal("port", portObject_);
    schemeObject_ = IPtr<FScriptObject>::adopt(new USScheme);
    engine->setGlobal("scheme", schemeObject_);
    skinObject_ = IPtr<FScriptObject>::adopt(new USSkin);
    engine->setGlobal("skin", skinObject_);
    alertObject_ = IPtr<FScriptObject>::adopt(new USAlert);
    engine->setGlobal("alert", alertObject_);
    consoleObject_ = IPtr<FScriptObject>::adopt(new USConsole(this));
    engine->setGlobal("console", consoleObject_);
    viewObject_ = IPtr<USView>::adopt(new USView);
    engine->setGlobal("view", viewObject_);
    engine->registerClass(&USBitmap::classInfo());
    engine->registerClass(&USRect::classInfo());
    engine->registerClass(&USTimer::classInfo());
    engine->registerFunction("DebugPrint", &debugPrint, 1, 0);
    return true;
}

// Points the port and view objects at one view, or detaches both for null. Does nothing until
// registerGlobals has made the two objects.
void UIScriptContext::setView(UView* view)
{
    if (!portObject_ || !viewObject_)
        return;
    if (view && view->isTypeOf("UView")) {
        auto* port = new UDrawPort(view);
        if (UScheme* scheme = view->getScheme())
            port->setFont(scheme->getFont(1));
        // Hands over the only reference to the new port, so the next setPort ends it.
        portObject_->setPort(port);
        viewObject_->setView(view);
    } else {
        portObject_->setPort(nullptr);
        viewObject_->setView(nullptr);
    }
}

// ---- UIScript ----

UIScript* UIScript::compile(const char* text, int32_t length, const char* sourceName)
{
    // A null result covers both a missing global context and a text that does not compile, so
    // ensureGlobal has to come first.
    UIScriptContext* context = UIScriptContext::global();
    void* handle = context ? context->compile(text, length, sourceName) : nullptr;
    return handle ? new UIScript(handle, context) : nullptr;
}

bool UIScript::runForView(UView* view)
{
    auto* context = static_cast<UIScriptContext*>(getContext());
    // A null view runs the script without touching the current binding.
    if (view && context)
        context->setView(view);
    const bool ran = run();
    // Done even when the run failed, so that port or view objects a script has kept cannot reach
    // this view afterwards.
    if (view && context)
        context->setView(nullptr);
    return ran;
}

} // namespace vorn
