// The colour transforms of the skin's colour groups, their settings, the handler that lists them
// and the recolouring of a loaded description.
#include "gui/skin/ucolortransform.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/cmarray.h"
#include "gui/app/uapplication.h"
#include "gui/graphics/udelegatedbitmap.h"
#include "gui/graphics/udibitmap.h"
#include "gui/skin/fresnode.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/upropertycollection.h"
#include "gui/skin/uscheme.h"
#include "storage/fdefaultpool.h"

#include <new>

namespace vorn {

namespace {

// Keeps hue, saturation and lightness shifts for the skin's colour groups and bakes them into a
// loaded description's bitmaps and scheme colours. A start-up procedure makes the one handler,
// whose constructor sets this process-wide pointer and whose destructor clears it. addGroup fills
// the handler's list, taking ranges and defaults from the skin and then the stored shifts from the
// settings. applyColorTransforms walks that list and derives, per element, the part of the shifts
// its mask selects. So the handler must exist and the groups must be added before a description is
// recoloured.
UColorGroupHandler* gHandler = nullptr;

// Names the settings section as well as the start-up and exit procedures, so changing it also
// leaves the stored shifts behind.
constexpr const char* kSectionName = "ColorGroupHandler";
// The names of the group bits, in table order.
constexpr struct
{
    const char* name;
    uint32_t bit;
} kGroupNames[] = {{"chassis", ColorGroup::kChassis}, {"display", ColorGroup::kDisplay}};

// A delegated bitmap can point at another; this many steps end a chain that loops.
constexpr int32_t kMaxDelegates = 64;

// Covers a to z alone, which is enough for the lower-case ASCII names in kGroupNames.
char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// The bitmap that holds the pixels: delegated bitmaps are followed to their delegate.
UBitmap* resolveBitmap(UBitmap* bitmap)
{
    for (int32_t i = 0; bitmap && i < kMaxDelegates; ++i) {
        if (!bitmap->isTypeOf("UDelegatedBitmap", true))
            return bitmap;
        bitmap = static_cast<UDelegatedBitmap*>(bitmap)->getDelegate();
    }
    // Reached when a delegate is null or when the chain still delegates after kMaxDelegates steps;
    // callers treat both as no bitmap.
    return nullptr;
}

UDIBitmap* pixelBitmapOf(UBitmap* bitmap)
{
    UBitmap* resolved = resolveBitmap(bitmap);
    return resolved && resolved->isTypeOf("UDIBitmap", true) ? static_cast<UDIBitmap*>(resolved) : nullptr;
}

bool createHandler()
{
    // The constructor overwrites gHandler without looking, so this test is what keeps a second
    // handler from replacing the first. The new object is reached through gHandler, hence the
    // unused result of new.
    if (!UColorGroupHandler::getInstance())
        new (std::nothrow) UColorGroupHandler();
    return true;
}

bool releaseHandler()
{
    // Drops the reference from creation. Whoever obtained the list through createListInterface
    // holds another one, and the handler and gHandler last until that is released too.
    if (UColorGroupHandler* handler = UColorGroupHandler::getInstance())
        handler->release();
    return true;
}

const OneTimeProcedure handlerAtStart(true, &createHandler, kSectionName, 50);
const OneTimeProcedure handlerAtEnd(false, &releaseHandler, kSectionName, 50);

} // namespace

// ---- interfaces

const FUID& IColorTransform::iid()
{
    static const FUID id = FUID::fromInts(0xAF98CAB6, 0x6FAA47CE, 0x86F84A9D, 0x27988C42);
    return id;
}

const FUID& IColorTransformList::iid()
{
    static const FUID id = FUID::fromInts(0x7D04B5FD, 0xE2C943FB, 0x9CE95C90, 0x38994D1C);
    return id;
}

// ---- UColorTransform

tresult UColorTransform::queryInterface(const uint8_t* iid, void** obj)
{
    // The interface is a second base beside CmObject, so it is answered here; other identifiers,
    // and a null obj, are left to the base class.
    if (obj && answerInterface<IColorTransform>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

UColorTransform::UColorTransform(uint32_t group, int32_t hue, int32_t saturation, int32_t lightness)
    : name_(buildName(group)), group_(group), hue_(hue), saturation_(saturation), lightness_(lightness)
{
}

// Joins the names of the set bits with '|', then drops each '|' and capitalises the letter after
// it: 0x30000 gives "chassis|display", then ColorTransformChassisDisplay. The order is that of the
// table, and a group without known bits gives plain "ColorTransform". The result is both the
// skin's collection name and the start of the settings keys, so a changed table entry loses touch
// with both.
String UColorTransform::buildName(uint32_t group)
{
    std::u16string joined;
    for (const auto& entry : kGroupNames) {
        if (!(group & entry.bit))
            continue;
        if (!joined.empty())
            joined += u'|';
        for (const char* c = entry.name; *c; ++c)
            joined += char16_t(*c);
    }
    std::u16string name = u"ColorTransform";
    bool capital = true;
    for (char16_t c : joined) {
        if (c == u'|') {
            capital = true;
            continue;
        }
        name += capital ? upper(c) : c;
        capital = false;
    }
    return String(name.c_str());
}

String UColorTransform::key(const char* suffix) const
{
    // Works on a copy because the conversion to 8-bit text changes the string. The chassis
    // transform with "(dH)" gives "ColorTransformChassis(dH)".
    String text(name_);
    text.toMultiByte();
    std::string key = text.text8() ? text.text8() : "";
    key += suffix;
    return String(key.c_str());
}

bool UColorTransform::readSkinSettings()
{
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    if (!description)
        return false;
    String name(name_);
    name.toMultiByte();
    FTagNode* collection = name.text8() ? description->getPropertyCollection(name.text8()) : nullptr;
    if (!collection)
        return false;
    // The last argument stands in for a property the collection lacks, so a second read resets
    // such a number instead of keeping the earlier one.
    rangeHue_ = getPropertyInt(*collection, "rangeHue", 180);
    rangeSat_ = getPropertyInt(*collection, "rangeSat", 100);
    rangeLum_ = getPropertyInt(*collection, "rangeLum", 100);
    defaultHue_ = getPropertyInt(*collection, "deltaHue", 0);
    defaultSat_ = getPropertyInt(*collection, "deltaSat", 0);
    defaultLum_ = getPropertyInt(*collection, "deltaLum", 0);
    return true;
}

void UColorTransform::registerSettings(FDefaults& section) const
{
    // The temporary String from key() lives until the end of the full statement, which keeps the
    // text8() pointer valid during the call; don't store that pointer in a variable first.
    section.initInt(key("(dH)").text8(), hue_);
    section.initInt(key("(dS)").text8(), saturation_);
    section.initInt(key("(dL)").text8(), lightness_);
}

void UColorTransform::saveSettings(FDefaults& section) const
{
    section.setInt(key("(dH)").text8(), hue_);
    section.setInt(key("(dS)").text8(), saturation_);
    section.setInt(key("(dL)").text8(), lightness_);
}

bool UColorTransform::loadSettings(const FDefaults& section)
{
    // Read into locals first, so that a missing key changes nothing: with the hue and saturation
    // stored but no lightness, the three current shifts stay as they were.
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t lightness = 0;
    if (!section.getIntChecked(key("(dH)").text8(), hue) || !section.getIntChecked(key("(dS)").text8(), saturation) ||
        !section.getIntChecked(key("(dL)").text8(), lightness))
        return false;
    hue_ = hue;
    saturation_ = saturation;
    lightness_ = lightness;
    return true;
}

bool UColorTransform::loadOrInit()
{
    FDefaults* section = getColorGroupSettings();
    if (!section)
        return false;
    if (loadSettings(*section))
        return true;
    // Needs readSkinSettings to have run before, since the defaults come from there. Once
    // registered, the stored numbers win over the skin's defaults on the next load.
    hue_ = defaultHue_;
    saturation_ = defaultSat_;
    lightness_ = defaultLum_;
    registerSettings(*section);
    return true;
}

IColorTransform* UColorTransform::deriveFor(IColorTransform& transform, uint32_t elementMask)
{
    // The same object is shared here, with a reference added so that the caller releases one
    // reference in either case.
    if (!(elementMask & ColorGroup::kShiftMask)) {
        transform.addRef();
        return &transform;
    }
    const int32_t hue = transform.getDeltaHue();
    const int32_t saturation = transform.getDeltaSat();
    const int32_t lightness = transform.getDeltaLum();
    // Starts from zero shifts, so a component the mask does not select stays unshifted. A mask
    // such as 0x200 lies within kShiftMask but matches no step below, which gives a transform that
    // shifts nothing.
    auto* derived = new UColorTransform(transform.getGroup(), 0, 0, 0);
    // The cast cuts towards zero: a quarter of -30 is -7.5 and becomes -7.
    const auto part = [](int32_t shift, double share) { return int32_t(double(shift) * share); };
    const struct
    {
        uint32_t bit;
        int32_t* target;
        int32_t shift;
        double share;
    } steps[] = {
        {ColorGroup::kHue, &derived->hue_, hue, 1.0},
        {ColorGroup::kSat, &derived->saturation_, saturation, 1.0},
        {ColorGroup::kLum, &derived->lightness_, lightness, 1.0},
        {ColorGroup::kSat25, &derived->saturation_, saturation, 0.25},
        {ColorGroup::kLum25, &derived->lightness_, lightness, 0.25},
        {ColorGroup::kSat50, &derived->saturation_, saturation, 0.5},
        {ColorGroup::kLum50, &derived->lightness_, lightness, 0.5},
        {ColorGroup::kSat75, &derived->saturation_, saturation, 0.75},
        {ColorGroup::kLum75, &derived->lightness_, lightness, 0.75},
    };
    // Steps assign rather than add, so the later entry wins when a mask has several bits for one
    // component. With a saturation of 40 and the mask kSat | kSat50, the target is first 40, then
    // 20.
    for (const auto& step : steps)
        if (elementMask & step.bit)
            *step.target = part(step.shift, step.share);
    return derived;
}

void UColorTransform::applyToBitmap(const IColorTransform& transform, UBitmap* bitmap)
{
    // Changes the pixels at the end of the delegate chain, so other bitmaps that delegate to them
    // show the shift as well, and a repeated call shifts again.
    if (UDIBitmap* pixels = pixelBitmapOf(bitmap))
        pixels->adjustHsl(float(transform.getDeltaHue()), float(transform.getDeltaSat()),
                          float(transform.getDeltaLum()));
}

void UColorTransform::applyToCopy(const IColorTransform& transform, UBitmap* source, UBitmap* target)
{
    UDIBitmap* from = pixelBitmapOf(source);
    if (!from || !target || !target->isTypeOf("UDIBitmap", true))
        return;
    // The source's bounds serve for both rectangles, so nothing is scaled. The source itself stays
    // unshifted, which lets a caller try one set of shifts after another from the same original.
    const Rect bounds = from->getBounds();
    target->copyFromBitmap(from, bounds, bounds, 4);
    applyToBitmap(transform, target);
}

// ---- settings

FDefaults* getColorGroupSettings()
{
    return FDefaultPool::instance().getSection(kSectionName, UApplication::getMajorVersion(), true);
}

// ---- UColorGroupHandler

namespace {

FUnknown* createListInterface()
{
    UColorGroupHandler* handler = UColorGroupHandler::getInstance();
    if (!handler)
        return nullptr;
    // The reference belongs to the caller of the class record.
    handler->addRef();
    return static_cast<IColorTransformList*>(handler);
}

// The nameless class record through which other components reach the handler's list.
MetaClass gListClass(nullptr, &createListInterface, IColorTransformList::iid().data(), nullptr);

} // namespace

const FUID& UColorGroupHandler::listClassId()
{
    return IColorTransformList::iid();
}

tresult UColorGroupHandler::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IColorTransformList>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

UColorGroupHandler::UColorGroupHandler() : transforms_(new CmArray())
{
    // addGroup hands its new transform to the array without releasing it, so the array must take
    // over that reference.
    transforms_->setOwnership(CmContainer::kTakesOver);
    gHandler = this;
}

UColorGroupHandler::~UColorGroupHandler()
{
    // A handler that is no longer the current one must not clear the pointer to its successor.
    if (gHandler == this)
        gHandler = nullptr;
    transforms_->release();
}

UColorGroupHandler* UColorGroupHandler::getInstance()
{
    return gHandler;
}

UColorTransform* UColorGroupHandler::findTransform(uint32_t mask)
{
    if (!gHandler)
        return nullptr;
    for (int32_t i = 0; i < gHandler->transforms_->count(); ++i) {
        auto* transform = static_cast<UColorTransform*>(gHandler->transforms_->at(i));
        // One shared bit is enough: a transform of group 0x30000 is found by the mask 0x20000.
        if (transform && (transform->getGroup() & mask))
            return transform;
    }
    return nullptr;
}

void UColorGroupHandler::addGroup(uint32_t group)
{
    if (!gHandler)
        return;
    // The order matters: the skin's defaults must be read before loadOrInit may fall back on them.
    // A group that is already listed is not detected; a second call appends another transform,
    // which applyColorTransforms applies too.
    auto* transform = new UColorTransform(group, 0, 0, 0);
    transform->readSkinSettings();
    transform->loadOrInit();
    gHandler->transforms_->add(transform);
}

int32_t UColorGroupHandler::countTransforms(int32_t& count)
{
    count = transforms_->count();
    return count == 0 ? 1 : 0;
}

int32_t UColorGroupHandler::getTransform(int32_t index, IColorTransform*& transform)
{
    CmObject* item = index >= 0 && index < transforms_->count() ? transforms_->at(index) : nullptr;
    if (!item || !item->isTypeOf("UColorTransform", true))
        return 1;
    // The cast goes through the concrete class so that the compiler adjusts the pointer to the
    // interface base. On the failing path above, the caller's pointer is left untouched.
    transform = static_cast<UColorTransform*>(item);
    return 0;
}

// ---- applying to a description

bool applyColorTransforms(UIDescription* description, IColorTransformList& list, UScheme* scheme)
{
    int32_t count = 0;
    if (!description || list.countTransforms(count) != 0)
        return false;
    // Transforms add up in list order: an element whose mask meets two active groups is shifted by
    // the first, and the second starts from that result.
    for (int32_t index = 0; index < count; ++index) {
        IColorTransform* transform = nullptr;
        if (list.getTransform(index, transform) != 0 || !transform || !transform->isActive())
            continue;
        if (FTagNode* resources = description->getRootSection(kTagResources)) {
            for (int32_t i = 0; i < resources->countChildren(); ++i) {
                FTagNode* child = resources->getChild(i);
                if (!child || !child->isKind(kTagBitmap))
                    continue;
                auto* element = static_cast<FBitmapNode*>(child);
                // The group bits decide whether an element is touched, the low bits by how much:
                // the mask 0x10004 meets the chassis transform and then takes its lightness shift
                // alone.
                if (!(element->getGroup() & transform->getGroup()))
                    continue;
                // adopt takes the reference deriveFor returns, whether the transform is shared or
                // new, and releases it at the end of the pass.
                IPtr<IColorTransform> derived =
                    IPtr<IColorTransform>::adopt(UColorTransform::deriveFor(*transform, element->getGroup()));
                UColorTransform::applyToBitmap(*derived, element->makeBitmap(description, true));
            }
        }
        FTagNode* section = description->getRootSection(kTagScheme);
        if (!section)
            continue;
        for (int32_t i = 0; i < section->countChildren(); ++i) {
            FTagNode* child = section->getChild(i);
            if (!child || !child->isKind(kTagColor))
                continue;
            auto* element = static_cast<FColorNode*>(child);
            if (!(element->getGroup() & transform->getGroup()))
                continue;
            String name(element->getName());
            name.toMultiByte();
            UColor colour;
            if (!name.text8() || !description->getColor(name.text8(), colour))
                continue;
            IPtr<IColorTransform> derived =
                IPtr<IColorTransform>::adopt(UColorTransform::deriveFor(*transform, element->getGroup()));
            colour.adjust(float(derived->getDeltaHue()), float(derived->getDeltaSat()), float(derived->getDeltaLum()));
            // Written back into the description, where the next transform's getColor and the
            // scheme update below find it.
            description->setColor(name.text8(), colour);
        }
        // Runs once per active transform, after its colours are written, so the last run leaves
        // the scheme with the sum of the shifts.
        if (scheme)
            scheme->applyDescription(section);
    }
    return true;
}

} // namespace vorn
