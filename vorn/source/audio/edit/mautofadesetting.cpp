// MAutoFadeSetting: its curves, stored forms and the application's default setting.
#include "audio/edit/mautofadesetting.h"

#include "audio/curves/basicinterpolators.h"
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/onetimeprocedure.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "storage/fdefaultpool.h"

namespace vorn {

namespace {
// Keeps a set of fade and crossfade curves together with flags and a fade length, and moves it
// through binary streams, attribute sets and the application's default pool. The setting owns one
// reference to each curve it holds: setCurve() takes over the caller's, the destructor gives it
// back, and copies clone the curves. Both ways of reading go through setCurve(), so replaced
// curves are released there. The default pool holds a setting of its own, from which project
// copies are made.
FUnknown* createAutoFadeSetting() { return new MAutoFadeSetting; }

constexpr const char* kSection = "Auto Fade Settings";
constexpr const char* kKey = "Set";
// The index is the Curve value, and store() and restore() both use it, so the order has to follow
// the enum. Changing a text cuts the link to sets already stored under it.
constexpr const char* kCurveKeys[MAutoFadeSetting::kCurveCount] = {"FadeIn Curve", "FadeOut Curve",
                                                                   "Crossfade In Curve", "Crossfade Out Curve"};

// A straight curve from the first value at 0 to the second at 1.
MInterpolator* linearCurve(double from, double to)
{
    // The caller receives the new curve with its reference and has to pass it on or release it.
    auto* curve = new MLinearInterpolator;
    curve->appendPoint(MPoint(0.0, from));
    curve->appendPoint(MPoint(1.0, to));
    curve->setRanges(0.0, 1.0, 0.0, 1.0);
    curve->update();
    return curve;
}

const OneTimeProcedure gDefaultSetting(true, &MAutoFadeSetting::initApplicationDefault, "MAutoFadeSetting", 50);
} // namespace

MetaClass MAutoFadeSetting::metaClass("MAutoFadeSetting", &createAutoFadeSetting, nullptr, &CmObject::metaClass, 0);

// Clones each curve because both settings release theirs on destruction; shared pointers would be
// released twice. Empty slots stay empty.
MAutoFadeSetting::MAutoFadeSetting(const MAutoFadeSetting& other)
    : CmObject(), flags_(other.flags_), fadeLength_(other.fadeLength_)
{
    for (int32_t i = 0; i < kCurveCount; ++i)
        curves_[i] = other.curves_[i] ? static_cast<MInterpolator*>(other.curves_[i]->clone()) : nullptr;
}

MAutoFadeSetting::~MAutoFadeSetting()
{
    for (MInterpolator* curve : curves_)
        if (curve)
            curve->release();
}

bool MAutoFadeSetting::isEqual(const CmObject* other) const
{
    // The class check has to come before the cast below, which checks nothing itself.
    if (!other || !other->isA("MAutoFadeSetting"))
        return false;
    const auto* setting = static_cast<const MAutoFadeSetting*>(other);
    if (setting->flags_ != flags_ || setting->fadeLength_ != fadeLength_)
        return false;
    for (int32_t i = 0; i < kCurveCount; ++i) {
        const MInterpolator* mine = curves_[i];
        const MInterpolator* theirs = setting->curves_[i];
        // Two empty slots count as equal and one empty slot as different; only when this setting
        // has a curve are the contents compared.
        if ((mine == nullptr) != (theirs == nullptr) || (mine && !mine->isEqual(theirs)))
            return false;
    }
    return true;
}

MInterpolator* MAutoFadeSetting::getCurve(Curve which) const
{
    return which >= 0 && which < kCurveCount ? curves_[which] : nullptr;
}

void MAutoFadeSetting::setCurve(Curve which, MInterpolator* curve)
{
    // The caller has given its reference away even when the slot does not exist, so the curve is
    // released here and does not leak.
    if (which < 0 || which >= kCurveCount) {
        if (curve)
            curve->release();
        return;
    }
    // The curve held already keeps the setting's one reference; the caller's goes.
    if (curve == curves_[which]) {
        if (curve)
            curve->release();
        return;
    }
    // The case of the same curve has been dealt with above, so this cannot release the object
    // about to be stored.
    if (curves_[which])
        curves_[which]->release();
    curves_[which] = curve;
}

bool MAutoFadeSetting::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // Flags, length and then the curves in index order: readBinary() relies on exactly this
    // sequence and these widths.
    if (!streamer.writeInt16(int16_t(flags_)) || !streamer.writeDouble(fadeLength_))
        return false;
    for (const MInterpolator* curve : curves_)
        if (!archive.writeObject(curve))
            return false;
    return archive.getResult() == 0;
}

bool MAutoFadeSetting::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int16_t flags = 0;
    double length = 0.0;
    // Reads into locals first, so a stream that ends here leaves the setting as it was.
    if (!streamer.readInt16(flags) || !streamer.readDouble(length))
        return false;
    // Undoes the signed cast made on writing: flags of 0xFFFF travel as -1 and come back as 65535.
    flags_ = uint16_t(flags);
    fadeLength_ = length;
    // setCurve() takes over the reference read and releases the curve held before. The curves are
    // replaced before the final result is checked, so after a failure here the setting may be
    // partly changed.
    for (int32_t i = 0; i < kCurveCount; ++i)
        setCurve(Curve(i), static_cast<MInterpolator*>(archive.readHeldObject("MInterpolator")));
    return archive.getResult() == 0;
}

bool MAutoFadeSetting::store(FAttributes& attributes) const
{
    attributes.setInt("Flags", flags_);
    attributes.setFloat("Fade Length", fadeLength_);
    // The attributes are given the setting's own curve objects, not clones.
    for (int32_t i = 0; i < kCurveCount; ++i)
        attributes.setOptionalObject(kCurveKeys[i], curves_[i], false);
    return true;
}

bool MAutoFadeSetting::restore(const FAttributes& attributes)
{
    // Starts from the present flags and assigns only on success, so a set without this entry
    // leaves them alone.
    uint16_t flags = flags_;
    if (attributes.getUInt16("Flags", flags))
        flags_ = flags;
    attributes.getDouble("Fade Length", fadeLength_);
    // A set this setting stored refers to its own curves, which setCurve keeps held once.
    for (int32_t i = 0; i < kCurveCount; ++i)
        setCurve(Curve(i), static_cast<MInterpolator*>(attributes.getObject(kCurveKeys[i], "MInterpolator")));
    return true;
}

MAutoFadeSetting* MAutoFadeSetting::createDefault()
{
    auto* setting = new MAutoFadeSetting;
    MInterpolator* in = linearCurve(0.0, 1.0);
    MInterpolator* out = linearCurve(1.0, 0.0);
    // The crossfade slots get clones so that each of the four slots owns a separate curve. The
    // originals go in last, and with them the references from linearCurve().
    setting->setCurve(kCrossfadeIn, static_cast<MInterpolator*>(in->clone()));
    setting->setCurve(kCrossfadeOut, static_cast<MInterpolator*>(out->clone()));
    setting->setCurve(kFadeIn, in);
    setting->setCurve(kFadeOut, out);
    return setting;
}

MAutoFadeSetting* MAutoFadeSetting::getApplicationDefault()
{
    // The object belongs to the pool, and the answer can be null, which createProjectCopy()
    // covers.
    return static_cast<MAutoFadeSetting*>(FDefaultPool::instance().getObject(kSection, kKey, "MAutoFadeSetting", 0));
}

MAutoFadeSetting* MAutoFadeSetting::createProjectCopy()
{
    // A copy keeps later edits in the project away from the application default. The caller owns
    // the result in both cases.
    if (MAutoFadeSetting* stored = getApplicationDefault())
        return new MAutoFadeSetting(*stored);
    return createDefault();
}

bool MAutoFadeSetting::storeAsApplicationDefault(const MAutoFadeSetting& setting)
{
    // A setting with an empty slot is refused before the pool is touched, so the default stored
    // earlier stays.
    for (const MInterpolator* curve : setting.curves_)
        if (!curve)
            return false;
    // The pool gets its own copy, so later changes to the caller's setting do not reach the
    // default.
    FDefaultPool::instance().setObject(kSection, kKey, new MAutoFadeSetting(setting), 0);
    return true;
}

bool MAutoFadeSetting::initApplicationDefault()
{
    FDefaultPool& pool = FDefaultPool::instance();
    FDefaults* section = pool.getSection(kSection, 0, true);
    // Fills in the built-in setting only while the section is empty, so a default stored before is
    // not overwritten.
    if (section && section->isEmpty())
        pool.setObject(kSection, kKey, createDefault(), 0);
    return true;
}

} // namespace vorn
