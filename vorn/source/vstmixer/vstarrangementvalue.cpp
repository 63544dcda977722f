// VSTArrangementValue: the entries a reference arrangement offers, the current entry and the
// reactions to the plug-in device and the channel side it watches.
#include "vstmixer/vstarrangementvalue.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/utranslator.h"
#include "gui/menus/umenu.h"
#include "vstprocessor/vstoperator.h"

#include <memory>

namespace vorn {

namespace {

// Speaker types.
constexpr int32_t kLeft = 1;
constexpr int32_t kRight = 2;
constexpr int32_t kCentre = 3;
constexpr int32_t kLfe = 4;
constexpr int32_t kLeftSurround = 5;
constexpr int32_t kRightSurround = 6;
constexpr int32_t kLeftOfCentre = 7;
constexpr int32_t kRightOfCentre = 8;
constexpr int32_t kCentreSurround = 9;
constexpr int32_t kTopFrontLeft = 13;
constexpr int32_t kTopFrontCentre = 14;
constexpr int32_t kTopFrontRight = 15;
constexpr int32_t kTopRearLeft = 16;
constexpr int32_t kTopRearRight = 18;
constexpr int32_t kSecondLfe = 19;
// Arrangement types named in the menu.
constexpr int32_t kSideStereo = 4;
constexpr int32_t k61Music = 19;

FUnknown* createArrangementValue()
{
    // A value made by the class registry starts without a source, on side 0 and comparing both
    // sides.
    return static_cast<CmObject*>(new VSTArrangementValue(nullptr, 0, true));
}

std::u16string textOf(const char16_t* text)
{
    // A null text counts as an empty one, so the callers can test and join names without a null
    // check of their own.
    return text ? std::u16string(text) : std::u16string();
}

std::u16string typeNameOf(const ASpeakerArrangement& arrangement)
{
    return textOf(arrangement.getArrangementName());
}

// The translated type name without its first three characters ("7.1 Cine" gives " Cine").
std::u16string suffixOf(int32_t type)
{
    const std::u16string name = textOf(ASpeakerArrangement::getArrangementTypeName(type));
    // A name of three characters or fewer gives an empty suffix, which toString skips.
    return name.size() > 3 ? name.substr(3) : std::u16string();
}

void copyArrangement(const ASpeakerArrangement* from, ASpeakerArrangement& to)
{
    // Emptied first, so that a null arrangement leaves the target with no speakers instead of its
    // former ones.
    to.removeAllSpeakers();
    if (from)
        to.assign(*from);
}

} // namespace

MetaClass VSTArrangementValue::metaClass("VSTArrangementValue", &createArrangementValue, nullptr,
                                         &UMenuValue::metaClass);

const FUID& IVSTArrangementSource::iid()
{
    static const FUID id = FUID::fromInts(0x3E1F7A52, 0xC4B94D06, 0x9A27E8D1, 0x5F60B3C8);
    return id;
}

VSTArrangementValue::VSTArrangementValue(FUnknown* source, int32_t side, bool compareBothSides)
    : UMenuValue(nullptr, true), side_(side), compareBothSides_(compareBothSides), source_(source),
      cineSuffix_(suffixOf(ASpeakerArrangement::k71Cine)), musicSuffix_(suffixOf(k61Music))
{
    // The reference keeps the source alive as long as the value does, and the registration brings
    // its messages to onChanged. The linked object is not asked for here: it is taken at the
    // source's first change message.
    if (source_) {
        source_->addRef();
        FObject::addDependent(source_, this);
    }
    setInt(-1);
}

VSTArrangementValue::VSTArrangementValue(const VSTArrangementValue& other)
    : UMenuValue(other), side_(other.side_), compareBothSides_(other.compareBothSides_), source_(other.source_),
      cineSuffix_(other.cineSuffix_), musicSuffix_(other.musicSuffix_)
{
    if (source_) {
        source_->addRef();
        FObject::addDependent(source_, this);
    }
    // The copy's own linkedSource_ is still null here, so the call takes a reference and a
    // registration of the copy's own. Copying the pointer in the initializer list would leave the
    // destructor to undo a reference never taken.
    setLinkedSource(other.linkedSource_);
}

VSTArrangementValue::~VSTArrangementValue()
{
    // Each object is left as a dependent before its reference is given back, since the release may
    // be the last one.
    setLinkedSource(nullptr);
    if (source_) {
        FObject::removeDependent(source_, this);
        source_->release();
    }
}

IVSTArrangementSource* VSTArrangementValue::sourceInterface() const
{
    // The value holds the source; the query's reference is not needed beyond the call.
    return vorn::queryInterface<IVSTArrangementSource>(source_).get();
}

void VSTArrangementValue::setLinkedSource(FUnknown* linked)
{
    // The same object again changes nothing: it stays registered once and held by one reference,
    // which the next change or the destructor undoes once.
    if (linked == linkedSource_)
        return;
    if (linkedSource_) {
        FObject::removeDependent(linkedSource_, this);
        linkedSource_->release();
    }
    linkedSource_ = linked;
    if (linkedSource_) {
        linkedSource_->addRef();
        FObject::addDependent(linkedSource_, this);
    }
}

void VSTArrangementValue::referenceArrangement(ASpeakerArrangement& out) const
{
    // Emptied before any early return, so a missing source, a missing linked object or an unknown
    // side all read as zero speakers. rebuildMenu and onChanged take that count as having no
    // reference.
    out.removeAllSpeakers();
    IVSTArrangementSource* source = sourceInterface();
    if (!source)
        return;
    if (side_ == 1) {
        copyArrangement(source->getSourceInputArrangement(), out);
    } else if (side_ == 0) {
        // The linked object counts only when it is a VstOperator; the type test has to come before
        // the static cast.
        CmObject* linked = toCmObject(source->getLinkedObject());
        if (linked && linked->isTypeOf("VstOperator"))
            copyArrangement(static_cast<VstOperator*>(linked)->getOutputArrangement(0), out);
    }
}

void VSTArrangementValue::currentArrangement(int32_t side, ASpeakerArrangement& out) const
{
    out.removeAllSpeakers();
    IVSTArrangementSource* source = sourceInterface();
    VstOperator* processor = source ? source->getSourceProcessor() : nullptr;
    if (!processor)
        return;
    ASpeakerArrangement* input = processor->getInputArrangement(0);
    ASpeakerArrangement* output = processor->getOutputArrangement(0);
    // Side 0 falls back to the output when the plug-in has no input speakers. For such a plug-in
    // both sides then give the output arrangement, so the comparison in selectCurrent finds them
    // equal.
    if (side == 1 || (side == 0 && (!input || input->countSpeakers() == 0)))
        copyArrangement(output, out);
    else
        copyArrangement(input, out);
}

ASpeakerArrangement* VSTArrangementValue::entryArrangement(int32_t tag) const
{
    // The entry is worked out from the reference at the time of the call; nothing is cached with
    // the menu item. The same tag therefore stands for other speakers once the reference changes,
    // which is why the menu is rebuilt then.
    ASpeakerArrangement reference;
    referenceArrangement(reference);
    auto* entry = new ASpeakerArrangement();
    switch (tag) {
    case 0:
        entry->assign(reference);
        break;
    case 1:
        entry->setArrangementType(ASpeakerArrangement::kMono);
        break;
    case 2:
        entry->includeSpeaker(kCentre);
        break;
    case 3:
        entry->includeSpeaker(kLfe);
        break;
    case 4:
        entry->setArrangementType(ASpeakerArrangement::kStereo);
        break;
    case 5:
        // The left speaker stands for the pair: it alone is tested and both are added. An entry
        // that gains a speaker the reference lacks is dropped by the intersection test in
        // rebuildMenu.
        if (reference.hasSpeaker(kLeft)) {
            entry->includeSpeaker(kLeft);
            entry->includeSpeaker(kRight);
        }
        if (reference.hasSpeaker(kCentre))
            entry->includeSpeaker(kCentre);
        if (reference.hasSpeaker(kLeftOfCentre)) {
            entry->includeSpeaker(kLeftOfCentre);
            entry->includeSpeaker(kRightOfCentre);
        }
        if (reference.hasSpeaker(kTopFrontLeft)) {
            entry->includeSpeaker(kTopFrontLeft);
            entry->includeSpeaker(kTopFrontRight);
            entry->includeSpeaker(kTopFrontCentre);
        }
        break;
    case 6:
        entry->setArrangementType(kSideStereo);
        break;
    case 7:
        if (reference.hasSpeaker(kLeftSurround)) {
            entry->includeSpeaker(kLeftSurround);
            entry->includeSpeaker(kRightSurround);
        }
        if (reference.hasSpeaker(kCentreSurround))
            entry->includeSpeaker(kCentreSurround);
        if (reference.hasSpeaker(kTopRearLeft)) {
            entry->includeSpeaker(kTopRearLeft);
            entry->includeSpeaker(kTopRearRight);
        }
        break;
    case 8:
    case 9:
    case 10:
        // Tag 9 passes both tests below, 8 only the first and 10 only the second. From left,
        // right, centre, LFE and two surrounds, tag 8 leaves five speakers, 9 leaves four and 10
        // leaves five.
        entry->assign(reference);
        if (tag != 10) {
            entry->removeSpeaker(kLfe);
            entry->removeSpeaker(kSecondLfe);
        }
        if (tag != 8) {
            entry->removeSpeaker(kCentre);
            entry->removeSpeaker(kTopFrontCentre);
        }
        break;
    default:
        // The routing editor's tag 1000 ends here too, so callers that walk the menu must expect
        // null for its item.
        entry->release();
        return nullptr;
    }
    return entry;
}

int32_t VSTArrangementValue::getSelectedArrangement(ASpeakerArrangement& out) const
{
    if (value_ < 0)
        return -1;
    ASpeakerArrangement* entry = entryArrangement(value_);
    if (!entry)
        return -1;
    // An entry can be empty, such as tag 0 without a reference or tag 7 without rear speakers. The
    // caller's arrangement is written only on success and keeps its content when -1 is returned.
    const bool usable = entry->countSpeakers() > 0;
    if (usable)
        out.assign(*entry);
    entry->release();
    return usable ? 0 : -1;
}

bool VSTArrangementValue::menuHolds(const ASpeakerArrangement& arrangement) const
{
    // Without a menu the loop does not run and the answer is false. Each item's speakers are
    // derived again from its tag, and the entry is released before the result is used, so no path
    // leaks it.
    UMenu* menu = getMenu();
    for (int32_t i = 0; menu && i < menu->countItems(); ++i) {
        UMenuItem* item = menu->getItem(i);
        if (!item || item->isSeparator())
            continue;
        ASpeakerArrangement* entry = entryArrangement(item->getTag());
        const bool same = entry && entry->hasSameSpeakers(arrangement);
        if (entry)
            entry->release();
        if (same)
            return true;
    }
    return false;
}

void VSTArrangementValue::rebuildMenu()
{
    UMenu* menu = getMenu();
    menu->removeAll();
    // The working copy of the reference, against which each entry is tested and from which titles
    // are built.
    ASpeakerArrangement comparison;
    referenceArrangement(comparison);
    std::u16string title = textOf(UTranslator::translateText(u"Default"));
    title += u" (" + typeNameOf(comparison) + u")";
    menu->appendItem(title.c_str(), 0, nullptr);

    // Without a reference no tag is tried, and the menu holds just the default entry, the
    // separator and the routing editor.
    for (int32_t tag = 1; tag <= 10 && comparison.countSpeakers() > 0; ++tag) {
        ASpeakerArrangement* entry = entryArrangement(tag);
        if (!entry)
            continue;
        ASpeakerArrangement common;
        entry->intersect(comparison, common);
        // Kept is only a non-empty, strictly smaller part of the reference that no earlier item
        // stands for. If the reference has no LFE, tag 8 gives all its speakers and is dropped by
        // the count. With left, right and two surrounds, tag 5 gives left and right and is dropped
        // if tag 4 has already added them.
        const bool keep = common.hasSameSpeakers(*entry) && entry->countSpeakers() < comparison.countSpeakers() &&
                          entry->countSpeakers() > 0 && !menuHolds(*entry);
        if (!keep) {
            entry->release();
            continue;
        }
        switch (tag) {
        case 2:
            title = textOf(ASpeakerProperty::getSpeakerName(kCentre));
            break;
        case 3:
            title = textOf(ASpeakerProperty::getSpeakerName(kLfe));
            break;
        case 5:
            title = entry->countSpeakers() > 3 ? u"Front" : typeNameOf(*entry);
            break;
        case 6:
            title = u"Side";
            break;
        case 7:
            title = u"Rear";
            break;
        case 9:
        case 10:
            // With a left-of-centre speaker the type name is passed over: the empty title makes
            // the code below name the entry after what the reference loses.
            title = entry->hasSpeaker(kLeftOfCentre) ? std::u16string() : typeNameOf(*entry);
            break;
        default:
            title = typeNameOf(*entry);
            break;
        }
        if (title.empty()) {
            // Named after what the reference loses: "7.1 Cine-Lfe", "5.1-Center".
            title = typeNameOf(comparison) + u"-";
            if (tag == 8) {
                title += u"Lfe";
            } else if (tag == 9) {
                if (comparison.hasSpeaker(kLfe)) {
                    comparison.removeSpeaker(kLfe);
                    comparison.removeSpeaker(kSecondLfe);
                    const std::u16string reduced = typeNameOf(comparison);
                    title = reduced.empty() ? title + u"Lfe+" : reduced + u"-";
                }
                title += u"Center";
            } else if (tag == 10) {
                title += u"Center";
            }
        }
        // The item gets only the title and the tag, so the arrangement is no longer needed.
        entry->release();
        menu->appendItem(title.c_str(), tag, nullptr);
    }
    menu->appendSeparator();
    menu->appendItem(UTranslator::translateText(u"Open Routing Editor..."), kRoutingEditorTag, nullptr);
    // Has to follow the last append, as the range comes from the tags, the routing editor's 1000
    // included. The value itself is not chosen here: onChanged calls selectCurrent(true) right
    // after.
    updateRange();
    changed();
}

void VSTArrangementValue::selectCurrent(bool justRebuilt)
{
    ASpeakerArrangement current;
    currentArrangement(side_, current);
    // No processor, or one without speakers, shows as no choice.
    if (current.countSpeakers() == 0) {
        setInt(-1);
        return;
    }
    if (compareBothSides_) {
        ASpeakerArrangement other;
        // The opposite side is fetched: 0 for side 1, and 1 for every other side.
        currentArrangement(side_ == 1 ? 0 : 1, other);
        if (!other.hasSameSpeakers(current)) {
            setInt(-1);
            return;
        }
    }
    // A current tag that is still in the menu and still stands for the plug-in's speakers is kept
    // without a walk or a new setInt. After a rebuild this shortcut is skipped, so the value is
    // always set again.
    if (!justRebuilt && value_ >= 0) {
        ASpeakerArrangement* entry = getMenu()->findItemByTag(value_) ? entryArrangement(value_) : nullptr;
        const bool same = entry && entry->hasSameSpeakers(current);
        if (entry)
            entry->release();
        if (same)
            return;
    }
    UMenu* menu = getMenu();
    // The first match in menu order wins. With a 5.1 reference and a plug-in running on stereo,
    // tag 0 has six speakers and does not match, while the stereo entry does, so the value becomes
    // 4.
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        UMenuItem* item = menu->getItem(i);
        if (!item || item->isSeparator())
            continue;
        ASpeakerArrangement* entry = entryArrangement(item->getTag());
        const bool same = entry && entry->hasSameSpeakers(current);
        if (entry)
            entry->release();
        if (same) {
            setInt(item->getTag());
            return;
        }
    }
    setInt(-1);
}

void VSTArrangementValue::toString(String& out)
{
    std::u16string text;
    // These two values are named from the live arrangements, not from the menu, so tag 0 reads as
    // the plain type name without the word Default.
    if (value_ == 0 || value_ == -1) {
        ASpeakerArrangement arrangement;
        if (value_ == 0)
            referenceArrangement(arrangement);
        else
            currentArrangement(side_, arrangement);
        text = typeNameOf(arrangement);
    } else {
        // The base class writes the item's title to out, which is read back here for the
        // shortening below.
        UMenuValue::toString(out);
        text = textOf(out.text16());
    }
    // The search starts at the second character, so a leading minus does not count; on an empty
    // text it finds nothing. With the suffix " Cine", "7.1 Cine-Lfe" has its '-' at 8, loses five
    // characters from position 3 and becomes "7.1-Lfe", while "7.1 Cine" alone stays whole.
    if (text.find(u'-', 1) != std::u16string::npos) {
        for (const std::u16string& suffix : {cineSuffix_, musicSuffix_}) {
            const size_t at = suffix.empty() ? std::u16string::npos : text.find(suffix);
            if (at != std::u16string::npos)
                text.erase(at, suffix.size());
        }
    }
    out = String(text.c_str());
}

void VSTArrangementValue::onChanged(CmObject* changedObject, int32_t message)
{
    UMenuValue::onChanged(changedObject, message);
    if (message != kMsgChanged || !changedObject)
        return;
    // Only the two watched objects matter; the source is tested first, so an object that is both
    // is handled as the source.
    const bool fromSource = sameObject(changedObject, source_);
    const bool fromLinked = !fromSource && sameObject(changedObject, linkedSource_);
    if (!fromSource && !fromLinked)
        return;
    IVSTArrangementSource* source = sourceInterface();
    bool rebuild = false;
    bool hasProcessor = false;
    if (fromSource && source) {
        hasProcessor = source->getSourceProcessor() != nullptr;
        FUnknown* linked = source->getLinkedObject();
        // The watched object follows the source's link, also when that becomes null. On side 1 it
        // is watched too, but its messages lead to nothing below.
        if (linked != linkedSource_) {
            setLinkedSource(linked);
            if (side_ == 0 && linked) {
                ASpeakerArrangement reference;
                referenceArrangement(reference);
                // An empty reference does not rebuild, so the former menu stays until there are
                // speakers again.
                rebuild = reference.countSpeakers() > 0;
            }
        }
        // On side 1 every change message of the source rebuilds the menu while its input has
        // speakers, as nothing here tells whether the arrangement itself changed.
        if (side_ == 1) {
            ASpeakerArrangement* input = source->getSourceInputArrangement();
            rebuild = input && input->countSpeakers() > 0;
        }
    } else if (fromLinked && side_ == 0) {
        ASpeakerArrangement reference;
        referenceArrangement(reference);
        rebuild = reference.countSpeakers() > 0;
    }
    if (rebuild) {
        rebuildMenu();
        // Selected after the rebuild, since the walk needs the new items. This also runs without a
        // processor and then sets -1.
        selectCurrent(true);
    } else if (fromSource && hasProcessor) {
        // The reference is as before, but the plug-in's own arrangement may have changed. Without
        // a processor the value is left alone.
        selectCurrent(false);
    }
}

} // namespace vorn
