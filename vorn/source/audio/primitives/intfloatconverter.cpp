// IntFloatConverterGeneric, the scalar sample conversions, IntFloatConverterPIII, which hands
// them on, and the choice and process-wide instance of the family.
#include "audio/primitives/intfloatconverter.h"

#include "audio/primitives/sampleformats.h"

namespace vorn {

using namespace sampleformats;

// Converts runs of samples between stored integer or float formats and float buffers, with gain.
// installIntFloatConverter picks a variant from CpuInfo and puts it in this pointer, which is null
// before that and after the release. A generic method chooses a format or byte order and passes
// its arguments to a shared run, mix or stereo template. IntFloatConverterPIII owns a generic
// instance and hands its calls on unchanged, so both give the same results. The pointer has no
// lock, so it has to be set before other threads convert and released after they stop.
IntFloatConverter* gIntFloatConverter = nullptr;

// The answer depends on featuresEdx alone, so a hand-filled record can ask for another processor's
// variant. With 0x06000000 (SSE and SSE2) it is the PIV variant, with 0x02000000 (SSE alone) the
// PIII variant, with 0 the generic one. The caller owns the result and ends it with release.
IntFloatConverter* IntFloatConverter::createFor(const CpuInfo& info)
{
    // Made before the tests because all three outcomes need it: the two specialised variants are
    // built on it, and otherwise it is the answer itself.
    auto* generic = new IntFloatConverterGeneric;
    // Has to be tested before SSE: processors with SSE2 report SSE too and would otherwise end at
    // the PIII variant.
    if (info.hasSse2())
        return new IntFloatConverterPIV(generic);
    if (info.hasSse())
        return new IntFloatConverterPIII(generic);
    return generic;
}

// Reads the running processor's feature words anew at each call; nothing is remembered between
// calls.
IntFloatConverter* IntFloatConverter::create()
{
    return createFor(CpuInfo());
}

void installIntFloatConverter()
{
    // The old instance goes first, so a repeated install does not leak it. The pointer is null
    // until the next line has finished, which is why no conversion may run meanwhile.
    releaseIntFloatConverter();
    gIntFloatConverter = IntFloatConverter::create();
}

// Can be called again without effect, because the first call leaves null behind.
void releaseIntFloatConverter()
{
    if (gIntFloatConverter)
        gIntFloatConverter->release();
    // Without this the next install or release would call into a destroyed object.
    gIntFloatConverter = nullptr;
}

// Ends both objects with one call, so whoever holds the PIII variant must not release the generic
// instance separately.
void IntFloatConverterPIII::release()
{
    // Has to come before the delete, since generic_ is itself a member of the object that is about
    // to go.
    generic_->release();
    // Requires an object made with new, as createFor does; no member may be touched after this
    // line.
    delete this;
}

// The format object is a temporary made for this call, so concurrent calls share nothing through
// it. The other integer reads follow the same pattern: the format first, then the arguments in the
// order they came in.
void IntFloatConverterGeneric::readInt8(const void* src, float* dst, int32_t count, float gain)
{
    readRun(Int8(), src, dst, count, gain);
}

// frames counts left and right pairs, not single samples, and each channel has its own gain. left
// and right have the same type, so exchanging them compiles and swaps the channels.
void IntFloatConverterGeneric::readInt8Stereo(const void* src, float* left, float* right, int32_t frames,
                                              float gainLeft, float gainRight)
{
    readStereo(Int8(), src, left, right, frames, gainLeft, gainRight);
}

// src is untyped, so the compiler cannot tell signed bytes from unsigned ones; the caller's choice
// between this method and readInt8 is the only thing that decides.
void IntFloatConverterGeneric::readUint8(const void* src, float* dst, int32_t count, float gain)
{
    readRun(Uint8(), src, dst, count, gain);
}

// Uses the same Uint8 format as readUint8, so a change to that format reaches the one-channel and
// the two-channel read together.
void IntFloatConverterGeneric::readUint8Stereo(const void* src, float* left, float* right, int32_t frames,
                                               float gainLeft, float gainRight)
{
    readStereo(Uint8(), src, left, right, frames, gainLeft, gainRight);
}

// The false argument picks the byte order of the plainly named methods, where the BE methods pass
// true. As a template argument it is settled at compile time, not looked up per call.
void IntFloatConverterGeneric::readInt16(const void* src, float* dst, int32_t count, float gain)
{
    readRun(Int16<false>(), src, dst, count, gain);
}

// For 512 interleaved samples the caller passes 256 here but 512 to readInt16.
void IntFloatConverterGeneric::readInt16Stereo(const void* src, float* left, float* right, int32_t frames,
                                               float gainLeft, float gainRight)
{
    readStereo(Int16<false>(), src, left, right, frames, gainLeft, gainRight);
}

// The true flag is the sole difference from readInt16, so the two have to be kept alike in
// everything else.
void IntFloatConverterGeneric::readInt16BE(const void* src, float* dst, int32_t count, float gain)
{
    readRun(Int16<true>(), src, dst, count, gain);
}

// Has to carry the same flag as readInt16BE, or the same data would be read in two byte orders
// depending on the channel layout.
void IntFloatConverterGeneric::readInt16BEStereo(const void* src, float* left, float* right, int32_t frames,
                                                 float gainLeft, float gainRight)
{
    readStereo(Int16<true>(), src, left, right, frames, gainLeft, gainRight);
}

// C++ has no standard 24-bit integer type, so how a sample is fetched from the untyped src rests
// with the Int24 format.
void IntFloatConverterGeneric::readInt24(const void* src, float* dst, int32_t count, float gain)
{
    readRun(Int24<false>(), src, dst, count, gain);
}

// The gains are given left first, matching the order of the output pointers.
void IntFloatConverterGeneric::readInt24Stereo(const void* src, float* left, float* right, int32_t frames,
                                               float gainLeft, float gainRight)
{
    readStereo(Int24<false>(), src, left, right, frames, gainLeft, gainRight);
}

// With false in place of true this would be readInt24; nothing in the argument types would show
// the mistake.
void IntFloatConverterGeneric::readInt24BE(const void* src, float* dst, int32_t count, float gain)
{
    readRun(Int24<true>(), src, dst, count, gain);
}

void IntFloatConverterGeneric::readInt24BEStereo(const void* src, float* left, float* right, int32_t frames,
                                                 float gainLeft, float gainRight)
{
    readStereo(Int24<true>(), src, left, right, frames, gainLeft, gainRight);
}

// shift goes into the format object and not into a member of the converter, so calls with
// different shifts can run side by side. The argument list of readRun thus stays the same for
// formats with and without a shift. No range check is made here.
void IntFloatConverterGeneric::readInt32(const void* src, float* dst, int32_t count, float gain, int32_t shift)
{
    readRun(Int32<false>(shift), src, dst, count, gain);
}

// shift is the last argument but is used first, to build the format; one value therefore serves
// both channels.
void IntFloatConverterGeneric::readInt32Stereo(const void* src, float* left, float* right, int32_t frames,
                                               float gainLeft, float gainRight, int32_t shift)
{
    readStereo(Int32<false>(shift), src, left, right, frames, gainLeft, gainRight);
}

// The format takes two settings in two ways: the byte order as a template argument, the shift as a
// run-time value.
void IntFloatConverterGeneric::readInt32BE(const void* src, float* dst, int32_t count, float gain, int32_t shift)
{
    readRun(Int32<true>(shift), src, dst, count, gain);
}

// Channels that need different shifts cannot be read in one call, as there is a single format
// object.
void IntFloatConverterGeneric::readInt32BEStereo(const void* src, float* left, float* right, int32_t frames,
                                                 float gainLeft, float gainRight, int32_t shift)
{
    readStereo(Int32<true>(shift), src, left, right, frames, gainLeft, gainRight);
}

// Float reads call a template of their own and give it the byte order directly, where the integer
// reads pass a format object to readRun.
void IntFloatConverterGeneric::readFloat(const void* src, float* dst, int32_t count, float gain)
{
    readFloatRun<false>(src, dst, count, gain);
}

// readFloatFrames is to readFloatRun what readStereo is to readRun: two outputs, two gains and a
// count in frames.
void IntFloatConverterGeneric::readFloatStereo(const void* src, float* left, float* right, int32_t frames,
                                               float gainLeft, float gainRight)
{
    readFloatFrames<false>(src, left, right, frames, gainLeft, gainRight);
}

// Shares its template with readFloat, so a change made there for one byte order affects the other
// as well.
void IntFloatConverterGeneric::readFloatBE(const void* src, float* dst, int32_t count, float gain)
{
    readFloatRun<true>(src, dst, count, gain);
}

void IntFloatConverterGeneric::readFloatBEStereo(const void* src, float* left, float* right, int32_t frames,
                                                 float gainLeft, float gainRight)
{
    readFloatFrames<true>(src, left, right, frames, gainLeft, gainRight);
}

// The two flags of Float are byte order and clipping, in that order. Both are bool, so a swap
// compiles: Float<true, false> is the format that writeFloatBE uses, with the other byte order and
// no clipping.
float IntFloatConverterGeneric::writeFloatClipped(float* src, void* dst, int32_t count, float gain, float gainStep,
                                                  float peakStart, bool clearSource)
{
    return writeRun(Float<false, true>(), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// With the first flag cleared this would be writeFloatClipped, with the second cleared
// writeFloatBE.
float IntFloatConverterGeneric::writeFloatBEClipped(float* src, void* dst, int32_t count, float gain,
                                                    float gainStep, float peakStart, bool clearSource)
{
    return writeRun(Float<true, true>(), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// Two sources, each with a gain and a gain step, and two outputs go to mixRun in one call. The
// unclipped mixFloat has a single output, so replacing one with the other means changing the
// argument list too.
float IntFloatConverterGeneric::mixFloatClipped(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                                float gainA, float gainB, float gainStepA, float gainStepB,
                                                float peakStart, bool clearSource)
{
    return mixRun(Float<false, true>(), srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB,
                  peakStart, clearSource);
}

// Both outputs are written through the one format object, so they share the byte order and the
// clipping.
float IntFloatConverterGeneric::mixFloatBEClipped(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                                  float gainA, float gainB, float gainStepA, float gainStepB,
                                                  float peakStart, bool clearSource)
{
    return mixRun(Float<true, true>(), srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                  clearSource);
}

// The result of writeRun is passed back as it is. gain is taken by value and its value after the
// last step is not returned, so a caller that splits a block has to work out the next start gain
// itself.
float IntFloatConverterGeneric::writeInt8(float* src, void* dst, int32_t count, float gain, float gainStep,
                                          float peakStart, bool clearSource)
{
    return writeRun(Int8(), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// The two gains, the two steps and peakStart are five floats in a row, which the compiler accepts
// in whatever order they are given. Both gains come first, then both steps, and a change has to
// keep that.
float IntFloatConverterGeneric::mixInt8(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                        float gainA, float gainB, float gainStepA, float gainStepB, float peakStart,
                                        bool clearSource)
{
    return mixRun(Int8(), srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart, clearSource);
}

// src is not const and comes with clearSource, so a caller that sets the flag must not count on
// its samples after the call.
float IntFloatConverterGeneric::writeUint8(float* src, void* dst, int32_t count, float gain, float gainStep,
                                           float peakStart, bool clearSource)
{
    return writeRun(Uint8(), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// There is one format for dstA and dstB; a mix that is wanted in two formats takes two calls.
float IntFloatConverterGeneric::mixUint8(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                         float gainA, float gainB, float gainStepA, float gainStepB,
                                         float peakStart, bool clearSource)
{
    return mixRun(Uint8(), srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart, clearSource);
}

// Uses the same Int16<false> as readInt16, which keeps the byte order equal when data written here
// is read back.
float IntFloatConverterGeneric::writeInt16(float* src, void* dst, int32_t count, float gain, float gainStep,
                                           float peakStart, bool clearSource)
{
    return writeRun(Int16<false>(), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// Pairs with readInt16BE; read back through readInt16, the two bytes of each sample would be taken
// in the wrong order.
float IntFloatConverterGeneric::writeInt16BE(float* src, void* dst, int32_t count, float gain, float gainStep,
                                             float peakStart, bool clearSource)
{
    return writeRun(Int16<true>(), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// One peakStart goes in and one float comes out for both sources together, unlike the stereo
// writes, which have a peak pointer per channel.
float IntFloatConverterGeneric::mixInt16(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                         float gainA, float gainB, float gainStepA, float gainStepB,
                                         float peakStart, bool clearSource)
{
    return mixRun(Int16<false>(), srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                  clearSource);
}

// srcA belongs with gainA and gainStepA, srcB with gainB and gainStepB; exchanging only the
// pointers gives each source the other's level.
float IntFloatConverterGeneric::mixInt16BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                           float gainA, float gainB, float gainStepA, float gainStepB,
                                           float peakStart, bool clearSource)
{
    return mixRun(Int16<true>(), srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                  clearSource);
}

// The size of a stored sample is known to the format alone, and dst carries no length, so the
// caller has to provide room for count samples.
float IntFloatConverterGeneric::writeInt24(float* src, void* dst, int32_t count, float gain, float gainStep,
                                           float peakStart, bool clearSource)
{
    return writeRun(Int24<false>(), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// Has to name the same format as readInt24BE for data to survive a write and a read.
float IntFloatConverterGeneric::writeInt24BE(float* src, void* dst, int32_t count, float gain, float gainStep,
                                             float peakStart, bool clearSource)
{
    return writeRun(Int24<true>(), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// clearSource is one flag for the two sources; it cannot be set for srcA and left off for srcB.
float IntFloatConverterGeneric::mixInt24(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                         float gainA, float gainB, float gainStepA, float gainStepB,
                                         float peakStart, bool clearSource)
{
    return mixRun(Int24<false>(), srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                  clearSource);
}

// Differs from mixInt24 in the format flag only, so the two argument lists have to change
// together.
float IntFloatConverterGeneric::mixInt24BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                           float gainA, float gainB, float gainStepA, float gainStepB,
                                           float peakStart, bool clearSource)
{
    return mixRun(Int24<true>(), srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                  clearSource);
}

// clearSource and shift are neighbours, and bool and int32_t convert into each other silently.
// Passing 8, false where false, 8 is meant compiles and gives clearSource true and shift 0.
float IntFloatConverterGeneric::writeInt32(float* src, void* dst, int32_t count, float gain, float gainStep,
                                           float peakStart, bool clearSource, int32_t shift)
{
    return writeRun(Int32<false>(shift), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// The shift has to match the one given to readInt32BE later, since it is an argument of the call
// and this method records it nowhere.
float IntFloatConverterGeneric::writeInt32BE(float* src, void* dst, int32_t count, float gain, float gainStep,
                                             float peakStart, bool clearSource, int32_t shift)
{
    return writeRun(Int32<true>(shift), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// The shift sits in the single format object and so holds for dstA and dstB alike.
float IntFloatConverterGeneric::mixInt32(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                         float gainA, float gainB, float gainStepA, float gainStepB,
                                         float peakStart, bool clearSource, int32_t shift)
{
    return mixRun(Int32<false>(shift), srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                  clearSource);
}

// shift is not passed to mixRun as an argument; it travels inside the format, which is why the
// call ends at clearSource.
float IntFloatConverterGeneric::mixInt32BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                           float gainA, float gainB, float gainStepA, float gainStepB,
                                           float peakStart, bool clearSource, int32_t shift)
{
    return mixRun(Int32<true>(shift), srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                  clearSource);
}

// Two peaks do not fit one return value, so nothing is returned and both pointers go on to
// writeStereo, without a null test here.
void IntFloatConverterGeneric::writeInt8Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                               float gainRight, float gainStepLeft, float gainStepRight,
                                               float* peakLeft, float* peakRight, bool clearSource)
{
    writeStereo(Int8(), left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight, peakLeft,
                peakRight, clearSource);
}

// The sources come before dst, while the stereo reads put src first: the data goes from left to
// right through the argument list in both.
void IntFloatConverterGeneric::writeUint8Stereo(float* left, float* right, void* dst, int32_t frames,
                                                float gainLeft, float gainRight, float gainStepLeft,
                                                float gainStepRight, float* peakLeft, float* peakRight,
                                                bool clearSource)
{
    writeStereo(Uint8(), left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight, peakLeft,
                peakRight, clearSource);
}

// The gains come as a pair and then the steps as a pair. Listing them channel by channel would
// compile and make gainStepLeft the gain of the right channel.
void IntFloatConverterGeneric::writeInt16Stereo(float* left, float* right, void* dst, int32_t frames,
                                                float gainLeft, float gainRight, float gainStepLeft,
                                                float gainStepRight, float* peakLeft, float* peakRight,
                                                bool clearSource)
{
    writeStereo(Int16<false>(), left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight,
                peakLeft, peakRight, clearSource);
}

// Has to use the flag of readInt16BEStereo so that both directions agree.
void IntFloatConverterGeneric::writeInt16BEStereo(float* left, float* right, void* dst, int32_t frames,
                                                  float gainLeft, float gainRight, float gainStepLeft,
                                                  float gainStepRight, float* peakLeft, float* peakRight,
                                                  bool clearSource)
{
    writeStereo(Int16<true>(), left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight, peakLeft,
                peakRight, clearSource);
}

// There is no peakStart as in the one-channel writes; the peaks are reached through the two
// pointers only.
void IntFloatConverterGeneric::writeInt24Stereo(float* left, float* right, void* dst, int32_t frames,
                                                float gainLeft, float gainRight, float gainStepLeft,
                                                float gainStepRight, float* peakLeft, float* peakRight,
                                                bool clearSource)
{
    writeStereo(Int24<false>(), left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight,
                peakLeft, peakRight, clearSource);
}

// None of the integer stereo writes takes a shift, because the Int32 format has no two-channel
// write here.
void IntFloatConverterGeneric::writeInt24BEStereo(float* left, float* right, void* dst, int32_t frames,
                                                  float gainLeft, float gainRight, float gainStepLeft,
                                                  float gainStepRight, float* peakLeft, float* peakRight,
                                                  bool clearSource)
{
    writeStereo(Int24<true>(), left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight, peakLeft,
                peakRight, clearSource);
}

// Stereo float output uses the unclipped format; the clipping flag is set only in the four methods
// named Clipped, which are one-channel writes and mixes.
void IntFloatConverterGeneric::writeFloatStereo(float* left, float* right, void* dst, int32_t frames,
                                                float gainLeft, float gainRight, float gainStepLeft,
                                                float gainStepRight, float* peakLeft, float* peakRight,
                                                bool clearSource)
{
    writeStereo(Float<false, false>(), left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight,
                peakLeft, peakRight, clearSource);
}

// A first flag of true with a second of false gives the BE order without clipping; the reverse is
// the format of writeFloatClipped.
void IntFloatConverterGeneric::writeFloatBEStereo(float* left, float* right, void* dst, int32_t frames,
                                                  float gainLeft, float gainRight, float gainStepLeft,
                                                  float gainStepRight, float* peakLeft, float* peakRight,
                                                  bool clearSource)
{
    writeStereo(Float<true, false>(), left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight,
                peakLeft, peakRight, clearSource);
}

// There is one output, so dst takes the first place and nullptr the second. mixRun therefore has
// to keep accepting a null second output, although the integer and clipped mixes pass on two
// pointers.
float IntFloatConverterGeneric::mixFloat(float* srcA, float* srcB, void* dst, int32_t count, float gainA,
                                         float gainB, float gainStepA, float gainStepB, float peakStart,
                                         bool clearSource)
{
    return mixRun(Float<false, false>(), srcA, srcB, dst, nullptr, count, gainA, gainB, gainStepA, gainStepB,
                  peakStart, clearSource);
}

// Relies on the null second output just as mixFloat does.
float IntFloatConverterGeneric::mixFloatBE(float* srcA, float* srcB, void* dst, int32_t count, float gainA,
                                           float gainB, float gainStepA, float gainStepB, float peakStart,
                                           bool clearSource)
{
    return mixRun(Float<true, false>(), srcA, srcB, dst, nullptr, count, gainA, gainB, gainStepA, gainStepB,
                  peakStart, clearSource);
}

// The second flag is false, so values are stored without the clipping of writeFloatClipped; the
// two calls are otherwise the same.
float IntFloatConverterGeneric::writeFloat(float* src, void* dst, int32_t count, float gain, float gainStep,
                                           float peakStart, bool clearSource)
{
    return writeRun(Float<false, false>(), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// The byte order is changed by the format on the way to dst, so the caller does not have to swap
// anything afterwards.
float IntFloatConverterGeneric::writeFloatBE(float* src, void* dst, int32_t count, float gain, float gainStep,
                                             float peakStart, bool clearSource)
{
    return writeRun(Float<true, false>(), src, dst, count, gain, gainStep, peakStart, clearSource);
}

// Hands its arguments on, as do the other conversions of this variant. A call passes from here to
// the generic readInt8 and from there to readRun with the Int8 format.
void IntFloatConverterPIII::readInt8(const void* src, float* dst, int32_t count, float gain)
{
    generic_->readInt8(src, dst, count, gain);
}

// generic_ is used without a null test here and in the methods that follow; createFor always
// passes in a fresh instance.
void IntFloatConverterPIII::readInt8Stereo(const void* src, float* left, float* right, int32_t frames,
                                           float gainLeft, float gainRight)
{
    generic_->readInt8Stereo(src, left, right, frames, gainLeft, gainRight);
}

// Each forwarding call stands alone, so one conversion could get code of its own here while the
// others still go through generic_.
void IntFloatConverterPIII::readUint8(const void* src, float* dst, int32_t count, float gain)
{
    generic_->readUint8(src, dst, count, gain);
}

// Has the same signature as readInt8Stereo, so forwarding to the wrong name would compile and show
// only in the sound.
void IntFloatConverterPIII::readUint8Stereo(const void* src, float* left, float* right, int32_t frames,
                                            float gainLeft, float gainRight)
{
    generic_->readUint8Stereo(src, left, right, frames, gainLeft, gainRight);
}

// With SSE but no SSE2, readInt16 with count 512 and gain 0.5 arrives at readRun as Int16<false>
// with the same 512 and 0.5.
void IntFloatConverterPIII::readInt16(const void* src, float* dst, int32_t count, float gain)
{
    generic_->readInt16(src, dst, count, gain);
}

// frames is handed on as frames; it must not be doubled into samples on the way.
void IntFloatConverterPIII::readInt16Stereo(const void* src, float* left, float* right, int32_t frames,
                                            float gainLeft, float gainRight)
{
    generic_->readInt16Stereo(src, left, right, frames, gainLeft, gainRight);
}

// The byte order is chosen in the generic method, so the only thing that preserves it here is the
// BE in the name called.
void IntFloatConverterPIII::readInt16BE(const void* src, float* dst, int32_t count, float gain)
{
    generic_->readInt16BE(src, dst, count, gain);
}

void IntFloatConverterPIII::readInt16BEStereo(const void* src, float* left, float* right, int32_t frames,
                                              float gainLeft, float gainRight)
{
    generic_->readInt16BEStereo(src, left, right, frames, gainLeft, gainRight);
}

// count is not looked at here, so zero or negative counts are treated just as the generic variant
// treats them.
void IntFloatConverterPIII::readInt24(const void* src, float* dst, int32_t count, float gain)
{
    generic_->readInt24(src, dst, count, gain);
}

void IntFloatConverterPIII::readInt24Stereo(const void* src, float* left, float* right, int32_t frames,
                                            float gainLeft, float gainRight)
{
    generic_->readInt24Stereo(src, left, right, frames, gainLeft, gainRight);
}

// Adds one virtual or direct call per run, not per sample, so its cost does not grow with count.
void IntFloatConverterPIII::readInt24BE(const void* src, float* dst, int32_t count, float gain)
{
    generic_->readInt24BE(src, dst, count, gain);
}

void IntFloatConverterPIII::readInt24BEStereo(const void* src, float* left, float* right, int32_t frames,
                                              float gainLeft, float gainRight)
{
    generic_->readInt24BEStereo(src, left, right, frames, gainLeft, gainRight);
}

// shift is passed on untouched and is applied in the generic conversion alone, so it is not
// applied twice.
void IntFloatConverterPIII::readInt32(const void* src, float* dst, int32_t count, float gain, int32_t shift)
{
    generic_->readInt32(src, dst, count, gain, shift);
}

void IntFloatConverterPIII::readInt32Stereo(const void* src, float* left, float* right, int32_t frames,
                                            float gainLeft, float gainRight, int32_t shift)
{
    generic_->readInt32Stereo(src, left, right, frames, gainLeft, gainRight, shift);
}

// Both the shift and the BE name have to reach the generic method, as either one changes how the
// samples are read.
void IntFloatConverterPIII::readInt32BE(const void* src, float* dst, int32_t count, float gain, int32_t shift)
{
    generic_->readInt32BE(src, dst, count, gain, shift);
}

void IntFloatConverterPIII::readInt32BEStereo(const void* src, float* left, float* right, int32_t frames,
                                              float gainLeft, float gainRight, int32_t shift)
{
    generic_->readInt32BEStereo(src, left, right, frames, gainLeft, gainRight, shift);
}

// Float input is not reduced to a plain memory copy here, because the gain still has to take
// effect.
void IntFloatConverterPIII::readFloat(const void* src, float* dst, int32_t count, float gain)
{
    generic_->readFloat(src, dst, count, gain);
}

void IntFloatConverterPIII::readFloatStereo(const void* src, float* left, float* right, int32_t frames,
                                            float gainLeft, float gainRight)
{
    generic_->readFloatStereo(src, left, right, frames, gainLeft, gainRight);
}

// Calls readFloatBE and not readFloat, whose signature is the same and would be accepted.
void IntFloatConverterPIII::readFloatBE(const void* src, float* dst, int32_t count, float gain)
{
    generic_->readFloatBE(src, dst, count, gain);
}

void IntFloatConverterPIII::readFloatBEStereo(const void* src, float* left, float* right, int32_t frames,
                                              float gainLeft, float gainRight)
{
    generic_->readFloatBEStereo(src, left, right, frames, gainLeft, gainRight);
}

// The return has to stay: the float that the generic run gives back is this method's only result
// besides the samples in dst.
float IntFloatConverterPIII::writeFloatClipped(float* src, void* dst, int32_t count, float gain, float gainStep,
                                               float peakStart, bool clearSource)
{
    return generic_->writeFloatClipped(src, dst, count, gain, gainStep, peakStart, clearSource);
}

float IntFloatConverterPIII::writeFloatBEClipped(float* src, void* dst, int32_t count, float gain, float gainStep,
                                                 float peakStart, bool clearSource)
{
    return generic_->writeFloatBEClipped(src, dst, count, gain, gainStep, peakStart, clearSource);
}

// Both outputs are passed on; putting nullptr in for dstB here would make this variant differ from
// the generic one.
float IntFloatConverterPIII::mixFloatClipped(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                             float gainA, float gainB, float gainStepA, float gainStepB,
                                             float peakStart, bool clearSource)
{
    return generic_->mixFloatClipped(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                     clearSource);
}

float IntFloatConverterPIII::mixFloatBEClipped(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                               float gainA, float gainB, float gainStepA, float gainStepB,
                                               float peakStart, bool clearSource)
{
    return generic_->mixFloatBEClipped(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                       clearSource);
}

// peakStart goes into the generic run as a start value and is not combined with the result again
// here.
float IntFloatConverterPIII::writeInt8(float* src, void* dst, int32_t count, float gain, float gainStep,
                                       float peakStart, bool clearSource)
{
    return generic_->writeInt8(src, dst, count, gain, gainStep, peakStart, clearSource);
}

float IntFloatConverterPIII::mixInt8(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                     float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource)
{
    return generic_->mixInt8(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                             clearSource);
}

// src is handed on as the caller's own buffer, so with clearSource set the generic code works on
// that buffer and not on a copy.
float IntFloatConverterPIII::writeUint8(float* src, void* dst, int32_t count, float gain, float gainStep,
                                        float peakStart, bool clearSource)
{
    return generic_->writeUint8(src, dst, count, gain, gainStep, peakStart, clearSource);
}

float IntFloatConverterPIII::mixUint8(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                      float gainB, float gainStepA, float gainStepB, float peakStart,
                                      bool clearSource)
{
    return generic_->mixUint8(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                              clearSource);
}

// A caller may switch between the variants from one block to the next, since neither keeps a gain
// or peak between calls here.
float IntFloatConverterPIII::writeInt16(float* src, void* dst, int32_t count, float gain, float gainStep,
                                        float peakStart, bool clearSource)
{
    return generic_->writeInt16(src, dst, count, gain, gainStep, peakStart, clearSource);
}

float IntFloatConverterPIII::writeInt16BE(float* src, void* dst, int32_t count, float gain, float gainStep,
                                          float peakStart, bool clearSource)
{
    return generic_->writeInt16BE(src, dst, count, gain, gainStep, peakStart, clearSource);
}

// The A and B arguments have to stay in step through the call, as the types cannot tell one source
// from the other.
float IntFloatConverterPIII::mixInt16(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                      float gainB, float gainStepA, float gainStepB, float peakStart,
                                      bool clearSource)
{
    return generic_->mixInt16(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                              clearSource);
}

float IntFloatConverterPIII::mixInt16BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                        float gainA, float gainB, float gainStepA, float gainStepB, float peakStart,
                                        bool clearSource)
{
    return generic_->mixInt16BE(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                clearSource);
}

// dst is handed on untyped, so the sample size is fixed only when the generic method names Int24.
float IntFloatConverterPIII::writeInt24(float* src, void* dst, int32_t count, float gain, float gainStep,
                                        float peakStart, bool clearSource)
{
    return generic_->writeInt24(src, dst, count, gain, gainStep, peakStart, clearSource);
}

float IntFloatConverterPIII::writeInt24BE(float* src, void* dst, int32_t count, float gain, float gainStep,
                                          float peakStart, bool clearSource)
{
    return generic_->writeInt24BE(src, dst, count, gain, gainStep, peakStart, clearSource);
}

// The one result covers both sources and is returned unchanged.
float IntFloatConverterPIII::mixInt24(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                      float gainB, float gainStepA, float gainStepB, float peakStart,
                                      bool clearSource)
{
    return generic_->mixInt24(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                              clearSource);
}

float IntFloatConverterPIII::mixInt24BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                        float gainA, float gainB, float gainStepA, float gainStepB, float peakStart,
                                        bool clearSource)
{
    return generic_->mixInt24BE(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                clearSource);
}

// clearSource comes before shift here as in the generic signature; the silent conversion between
// the two makes this order worth keeping in view.
float IntFloatConverterPIII::writeInt32(float* src, void* dst, int32_t count, float gain, float gainStep,
                                        float peakStart, bool clearSource, int32_t shift)
{
    return generic_->writeInt32(src, dst, count, gain, gainStep, peakStart, clearSource, shift);
}

float IntFloatConverterPIII::writeInt32BE(float* src, void* dst, int32_t count, float gain, float gainStep,
                                          float peakStart, bool clearSource, int32_t shift)
{
    return generic_->writeInt32BE(src, dst, count, gain, gainStep, peakStart, clearSource, shift);
}

// Here shift is still a plain argument; it moves into the format object one call further on.
float IntFloatConverterPIII::mixInt32(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                      float gainB, float gainStepA, float gainStepB, float peakStart,
                                      bool clearSource, int32_t shift)
{
    return generic_->mixInt32(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                              clearSource, shift);
}

// Thirteen arguments are matched by position alone, so a change to the generic signature has to be
// repeated here in the same place.
float IntFloatConverterPIII::mixInt32BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count,
                                        float gainA, float gainB, float gainStepA, float gainStepB, float peakStart,
                                        bool clearSource, int32_t shift)
{
    return generic_->mixInt32BE(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                clearSource, shift);
}

// The peak pointers are the caller's own, so what the generic code stores through them reaches the
// caller without a copy back.
void IntFloatConverterPIII::writeInt8Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                            float gainRight, float gainStepLeft, float gainStepRight,
                                            float* peakLeft, float* peakRight, bool clearSource)
{
    generic_->writeInt8Stereo(left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight, peakLeft,
                              peakRight, clearSource);
}

// left and right are writable for the same reason as src in the one-channel writes: clearSource
// applies to both.
void IntFloatConverterPIII::writeUint8Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                             float gainRight, float gainStepLeft, float gainStepRight,
                                             float* peakLeft, float* peakRight, bool clearSource)
{
    generic_->writeUint8Stereo(left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight, peakLeft,
                               peakRight, clearSource);
}

// gainRight has to stay ahead of gainStepLeft; all four values are floats.
void IntFloatConverterPIII::writeInt16Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                             float gainRight, float gainStepLeft, float gainStepRight,
                                             float* peakLeft, float* peakRight, bool clearSource)
{
    generic_->writeInt16Stereo(left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight, peakLeft,
                               peakRight, clearSource);
}

void IntFloatConverterPIII::writeInt16BEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                               float gainRight, float gainStepLeft, float gainStepRight,
                                               float* peakLeft, float* peakRight, bool clearSource)
{
    generic_->writeInt16BEStereo(left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight,
                                 peakLeft, peakRight, clearSource);
}

// Returns nothing, so the two peak pointers are the only way the caller learns the levels.
void IntFloatConverterPIII::writeInt24Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                             float gainRight, float gainStepLeft, float gainStepRight,
                                             float* peakLeft, float* peakRight, bool clearSource)
{
    generic_->writeInt24Stereo(left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight, peakLeft,
                               peakRight, clearSource);
}

void IntFloatConverterPIII::writeInt24BEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                               float gainRight, float gainStepLeft, float gainStepRight,
                                               float* peakLeft, float* peakRight, bool clearSource)
{
    generic_->writeInt24BEStereo(left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight,
                                 peakLeft, peakRight, clearSource);
}

// Goes to the unclipped stereo write; a caller that needs clipped output has to use the
// one-channel methods.
void IntFloatConverterPIII::writeFloatStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                             float gainRight, float gainStepLeft, float gainStepRight,
                                             float* peakLeft, float* peakRight, bool clearSource)
{
    generic_->writeFloatStereo(left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight, peakLeft,
                               peakRight, clearSource);
}

void IntFloatConverterPIII::writeFloatBEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                               float gainRight, float gainStepLeft, float gainStepRight,
                                               float* peakLeft, float* peakRight, bool clearSource)
{
    generic_->writeFloatBEStereo(left, right, dst, frames, gainLeft, gainRight, gainStepLeft, gainStepRight,
                                 peakLeft, peakRight, clearSource);
}

// Takes one dst; the null second output is added in the generic method and not here.
float IntFloatConverterPIII::mixFloat(float* srcA, float* srcB, void* dst, int32_t count, float gainA, float gainB,
                                      float gainStepA, float gainStepB, float peakStart, bool clearSource)
{
    return generic_->mixFloat(srcA, srcB, dst, count, gainA, gainB, gainStepA, gainStepB, peakStart, clearSource);
}

// Returns the value of the generic mix for both sources, as mixFloat does.
float IntFloatConverterPIII::mixFloatBE(float* srcA, float* srcB, void* dst, int32_t count, float gainA,
                                        float gainB, float gainStepA, float gainStepB, float peakStart,
                                        bool clearSource)
{
    return generic_->mixFloatBE(srcA, srcB, dst, count, gainA, gainB, gainStepA, gainStepB, peakStart, clearSource);
}

// Must not be pointed at writeFloatClipped, whose signature is the same: values that are kept here
// would then be clipped.
float IntFloatConverterPIII::writeFloat(float* src, void* dst, int32_t count, float gain, float gainStep,
                                        float peakStart, bool clearSource)
{
    return generic_->writeFloat(src, dst, count, gain, gainStep, peakStart, clearSource);
}

// Four float writes share this signature, with and without BE and Clipped, so the name alone keeps
// the byte order and the missing clip right.
float IntFloatConverterPIII::writeFloatBE(float* src, void* dst, int32_t count, float gain, float gainStep,
                                          float peakStart, bool clearSource)
{
    return generic_->writeFloatBE(src, dst, count, gain, gainStep, peakStart, clearSource);
}

} // namespace vorn
