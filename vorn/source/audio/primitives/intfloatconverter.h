// IntFloatConverter, the conversion of integer and float sample data of every file format to and
// from engine floats (gain, gain ramps, clipping, peaks), with its scalar variant and the SSE
// variant that hands every call to the scalar one, and the SSE2 variant.
#pragma once

#include "audio/primitives/basemodule.h"

#include <cstdint>

namespace vorn {

// Formats: signed and unsigned 8-bit, 16-bit, packed 24-bit, 32-bit words holding a sample
// right-justified below shift unused high bits (0 to 31), and floats, each wider one in little-
// (native) and big-endian (BE) order; Stereo forms work on interleaved left/right frames.
// Readers multiply by gain (a constant). Writers apply a ramp that reaches gain at the last
// sample, moving by gainStep per sample, clip to the format, answer the larger of peakStart and
// the largest |sample x gain| (pass -1 when not needed) and with clearSource zero their float
// source. Mixers sum two ramped sources into one sample, written to both destinations (the two-
// destination forms) or once. Interleaving writers read and write their peaks through the
// pointers, each of which may be null. Counts of 0 or less touch nothing (a writer then answers
// peakStart). Buffers must not overlap. No state: any thread, any number at once.
class IntFloatConverter : public BaseModule
{
public:
    // Does nothing here, so a variant created with new must override it or its memory is never
    // given back. IntFloatConverterGeneric and IntFloatConverterPIII both do, and
    // IntFloatConverterPIV inherits the latter's version.
    void release() override {}
    // The scalar variant keeps this answer because it does not override it. IntFloatConverterPIII
    // and IntFloatConverterPIV each report their own level, so code holding only the base pointer
    // can tell which one it has.
    int32_t processorLevel() const override { return kLevelGeneric; }
    int32_t reserved() const override { return 0; }

    // Counts are in samples and not in bytes, here and in the other mono readers. Because these
    // functions are pure virtual, a new format must be declared in both the scalar variant and
    // IntFloatConverterPIII before either can be instantiated; IntFloatConverterPIV can simply
    // inherit it.
    virtual void readInt8(const void* src, float* dst, int32_t count, float gain) = 0;
    // Counts frames, so the source holds twice as many samples as each destination receives. With
    // frames = 3 the source order is L0 R0 L1 R1 L2 R2, left gets L0 L1 L2 and right gets R0 R1
    // R2. Passing the total sample count would read and write twice too far.
    virtual void readInt8Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                                float gainRight) = 0;
    // Needs its own reader because the same byte stands for another number: 0x80 is -128 as a
    // signed byte and 128 as an unsigned one. The void pointer gives the compiler no means to
    // catch a caller that picks the wrong one of the two.
    virtual void readUint8(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void readUint8Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                                 float gainRight) = 0;
    // The source spans 2 x count bytes and the destination 4 x count bytes, so 100 samples take
    // 200 bytes in and 400 bytes out.
    virtual void readInt16(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void readInt16Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                                 float gainRight) = 0;
    // The byte order is part of the function's name and not a parameter, so the caller must choose
    // by the file's format. The bytes 12 34 (hex) mean 0x1234 here, while readInt16 would take
    // them as 0x3412. The 8-bit formats have no such twin, as a single byte has no order.
    virtual void readInt16BE(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void readInt16BEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                                   float gainRight) = 0;
    // Packed samples have no padding byte: sample i starts at byte 3 x i, so five samples fill 15
    // bytes and most of them lie off a 4-byte boundary. A loop that loads four bytes at once would
    // touch one byte beyond the last sample, which may lie outside the buffer.
    virtual void readInt24(const void* src, float* dst, int32_t count, float gain) = 0;
    // A frame is six bytes, three for left and then three for right, so frame 2 begins at byte 12
    // and its right sample at byte 15.
    virtual void readInt24Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                                 float gainRight) = 0;
    // The first byte of each group of three is the most significant one: 01 02 03 (hex) means
    // 0x010203. Swapping whole 32-bit words would mix the bytes of neighbouring samples, so the
    // order has to be reversed within each group of three.
    virtual void readInt24BE(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void readInt24BEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                                   float gainRight) = 0;
    // A word carries 32 - shift significant bits. With shift 8 the sample has 24 bits, and its
    // sign is bit 23 and not bit 31: 0x00800000 is the most negative value, which becomes
    // 0x80000000 once moved up by 8. Shift 0 means the whole word is used. A shift of 32 or more
    // is outside the range, and C++ does not define shifting a 32-bit value that far.
    virtual void readInt32(const void* src, float* dst, int32_t count, float gain, int32_t shift) = 0;
    // One shift serves both channels, so left and right must have the same sample width; only the
    // gains can differ.
    virtual void readInt32Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                                 float gainRight, int32_t shift) = 0;
    // The shift describes the value after the bytes are put in native order, and not the bytes as
    // they lie in memory. With shift 8 the bytes 00 12 34 56 (hex) form the word 0x00123456, whose
    // unused byte comes first in the file.
    virtual void readInt32BE(const void* src, float* dst, int32_t count, float gain, int32_t shift) = 0;
    virtual void readInt32BEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                                   float gainRight, int32_t shift) = 0;
    // Clipping is promised for writers and not for readers, so a file sample of 1.5 read at gain 1
    // stays 1.5. Code that needs a limited range has to clip later, for example on the way out
    // through writeFloatClipped.
    virtual void readFloat(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void readFloatStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                                 float gainRight) = 0;
    // The source bytes are not a usable float until they are reordered. 1.0 is stored as 3F 80 00
    // 00 (hex); taken as a native little-endian float, those bytes form 0x0000803F, a tiny
    // denormal number. The swap therefore has to come before the multiplication by gain.
    virtual void readFloatBE(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void readFloatBEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                                   float gainRight) = 0;
    // The gain passed is the one at the end of the ramp, so the first sample gets gain - (count -
    // 1) x gainStep. With count 4, gain 1.0 and gainStep 0.25 the samples are scaled by 0.25, 0.5,
    // 0.75 and 1.0. A step of 0 gives a constant gain. The source is not const because clearSource
    // lets the call overwrite it.
    virtual float writeFloatClipped(float* src, void* dst, int32_t count, float gain, float gainStep,
                                    float peakStart, bool clearSource) = 0;
    // Only the destination is in foreign byte order. The peak comes back as a native float, so it
    // can be compared with, or passed on to, a call of any other format.
    virtual float writeFloatBEClipped(float* src, void* dst, int32_t count, float gain, float gainStep,
                                      float peakStart, bool clearSource) = 0;
    // Each source has its own ramp, but there is a single peak and a single clearSource flag for
    // the pair. A sample of 0.5 at gain 1.0 and one of 0.25 at gain 2.0 sum to 1.0, and that one
    // value goes to both destinations. As buffers must not overlap, dstA and dstB cannot be the
    // same buffer; for one unduplicated output there is mixFloat.
    virtual float mixFloatClipped(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                  float gainB, float gainStepA, float gainStepB, float peakStart,
                                  bool clearSource) = 0;
    virtual float mixFloatBEClipped(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                    float gainB, float gainStepA, float gainStepB, float peakStart,
                                    bool clearSource) = 0;
    // Feeding each answer into the next call as peakStart gives the peak of a longer stretch: with
    // 0.8 carried in and a block whose largest value is 0.5, the answer stays 0.8. Start such a
    // chain from 0, because -1 says that no peak is wanted and the answer is then not a
    // measurement.
    virtual float writeInt8(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                            bool clearSource) = 0;
    // The integer mixers exist only in this form with two destinations; the form with one
    // destination is offered for floats alone.
    virtual float mixInt8(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                          float gainStepA, float gainStepB, float peakStart, bool clearSource) = 0;
    // The result must fit 0 to 255, where writeInt8 has -128 to 127. Limiting cannot be left until
    // after the conversion, because C++ does not define turning a float into an integer type that
    // cannot hold its value.
    virtual float writeUint8(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                             bool clearSource) = 0;
    virtual float mixUint8(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                           float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource) = 0;
    // To split one ramp over two calls, give the first call the gain reached at its own last
    // sample. Eight samples rising by 0.125 to 1.0, split four and four, need gain 0.5 in the
    // first call and 1.0 in the second, with the same gainStep in both. Passing 1.0 twice would
    // make the gain jump back at the seam.
    virtual float writeInt16(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                             bool clearSource) = 0;
    // Clipping applies to the number and the swap to its bytes, so limiting has to come first. The
    // largest sample, 0x7FFF, is laid down as 7F FF (hex).
    virtual float writeInt16BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                               bool clearSource) = 0;
    virtual float mixInt16(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                           float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource) = 0;
    virtual float mixInt16BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                             float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource) = 0;
    // Writes exactly the packed size, 3 x count bytes, so a destination sized for 4-byte words is
    // only three quarters filled. A vector version that stores whole registers has to take care
    // not to run past that end.
    virtual float writeInt24(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                             bool clearSource) = 0;
    virtual float writeInt24BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                               bool clearSource) = 0;
    virtual float mixInt24(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                           float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource) = 0;
    virtual float mixInt24BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                             float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource) = 0;
    // The shift sets the clipping range as well as the position of the sample. With shift 8 there
    // are 24 bits left, so values are limited to -8388608 to 8388607; with shift 16 the range is
    // -32768 to 32767. Use the same shift for reading the data back, or the level will be wrong by
    // a power of two.
    virtual float writeInt32(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                             bool clearSource, int32_t shift) = 0;
    virtual float writeInt32BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                               bool clearSource, int32_t shift) = 0;
    // One shift covers the output, since both destinations receive the same word. The sum has to
    // be limited to 32 - shift bits, and not each source alone: two sources at 0.75 both fit, but
    // their sum of 1.5 does not.
    virtual float mixInt32(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                           float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource,
                           int32_t shift) = 0;
    virtual float mixInt32BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                             float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource,
                             int32_t shift) = 0;
    // Returns nothing, because there are two peaks and each goes through its own pointer. The
    // caller has to set the values beforehand, as they are the starting peaks: 0.3 on entry and a
    // block maximum of 0.6 leave 0.6, while an uninitialised large value would survive as a false
    // peak. A null pointer drops the peak of that channel only.
    virtual void writeInt8Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                 float gainRight, float gainStepLeft, float gainStepRight, float* peakLeft,
                                 float* peakRight, bool clearSource) = 0;
    virtual void writeUint8Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                  float gainRight, float gainStepLeft, float gainStepRight, float* peakLeft,
                                  float* peakRight, bool clearSource) = 0;
    virtual void writeInt16Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                  float gainRight, float gainStepLeft, float gainStepRight, float* peakLeft,
                                  float* peakRight, bool clearSource) = 0;
    virtual void writeInt16BEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                    float gainRight, float gainStepLeft, float gainStepRight, float* peakLeft,
                                    float* peakRight, bool clearSource) = 0;
    // Each channel follows its own ramp, counted in frames and not in interleaved samples. With
    // frames = 4, left can rise from 0.25 to 1.0 (gainLeft 1.0, step 0.25) while right stays at
    // 1.0 (step 0).
    virtual void writeInt24Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                  float gainRight, float gainStepLeft, float gainStepRight, float* peakLeft,
                                  float* peakRight, bool clearSource) = 0;
    virtual void writeInt24BEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                    float gainRight, float gainStepLeft, float gainStepRight, float* peakLeft,
                                    float* peakRight, bool clearSource) = 0;
    virtual void writeFloatStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                  float gainRight, float gainStepLeft, float gainStepRight, float* peakLeft,
                                  float* peakRight, bool clearSource) = 0;
    virtual void writeFloatBEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft,
                                    float gainRight, float gainStepLeft, float gainStepRight, float* peakLeft,
                                    float* peakRight, bool clearSource) = 0;
    // Takes one destination where mixFloatClipped takes two, so the argument lists differ and a
    // call cannot be switched between them by name alone.
    virtual float mixFloat(float* srcA, float* srcB, void* dst, int32_t count, float gainA, float gainB,
                           float gainStepA, float gainStepB, float peakStart, bool clearSource) = 0;
    virtual float mixFloatBE(float* srcA, float* srcB, void* dst, int32_t count, float gainA, float gainB,
                             float gainStepA, float gainStepB, float peakStart, bool clearSource) = 0;
    // Has the same parameters as writeFloatClipped, so the compiler will not notice if one is
    // called in place of the other. Choose by name.
    virtual float writeFloat(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                             bool clearSource) = 0;
    virtual float writeFloatBE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                               bool clearSource) = 0;

    // A new instance of the variant the processor calls for, owned by the caller.
    static IntFloatConverter* create();
    // The same for the given feature record.
    static IntFloatConverter* createFor(const CpuInfo& info);
};

// The scalar conversions; its arithmetic defines every result.
class IntFloatConverterGeneric final : public IntFloatConverter
{
public:
    // Deletes the object itself, so it must have been created with new, must be released once, and
    // must not be touched afterwards. An instance handed to IntFloatConverterPIII belongs to that
    // object and must not be released by the caller too.
    void release() override { delete this; }

    // For the 8-bit formats this code runs under every variant here, since IntFloatConverterPIII
    // forwards to it and IntFloatConverterPIV has no override. A change here therefore shows on
    // all processors.
    void readInt8(const void* src, float* dst, int32_t count, float gain) override;
    void readInt8Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                        float gainRight) override;
    void readUint8(const void* src, float* dst, int32_t count, float gain) override;
    void readUint8Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight) override;
    // The SSE2 reader has to give the same bits, and it also calls this one for short runs. A
    // change of scale or of the order of operations must be made in both, or the result would
    // depend on the length of the run and on the processor.
    void readInt16(const void* src, float* dst, int32_t count, float gain) override;
    void readInt16Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight) override;
    void readInt16BE(const void* src, float* dst, int32_t count, float gain) override;
    void readInt16BEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                           float gainRight) override;
    // Of the 24-bit readers only this one has an SSE2 twin that must match it. The stereo and
    // big-endian readers below are the code that runs under every variant.
    void readInt24(const void* src, float* dst, int32_t count, float gain) override;
    void readInt24Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight) override;
    void readInt24BE(const void* src, float* dst, int32_t count, float gain) override;
    void readInt24BEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                           float gainRight) override;
    void readInt32(const void* src, float* dst, int32_t count, float gain, int32_t shift) override;
    void readInt32Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight, int32_t shift) override;
    void readInt32BE(const void* src, float* dst, int32_t count, float gain, int32_t shift) override;
    void readInt32BEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                           float gainRight, int32_t shift) override;
    void readFloat(const void* src, float* dst, int32_t count, float gain) override;
    void readFloatStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight) override;
    void readFloatBE(const void* src, float* dst, int32_t count, float gain) override;
    void readFloatBEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                           float gainRight) override;
    float writeFloatClipped(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                            bool clearSource) override;
    float writeFloatBEClipped(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                              bool clearSource) override;
    float mixFloatClipped(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                          float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float mixFloatBEClipped(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                            float gainB, float gainStepA, float gainStepB, float peakStart,
                            bool clearSource) override;
    float writeInt8(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                    bool clearSource) override;
    float mixInt8(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                  float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float writeUint8(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource) override;
    float mixUint8(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                   float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    // The SSE2 writer is a separate implementation that may differ on ties. Tests that compare the
    // two need a tolerance of one step, while those for the readers can demand equality.
    float writeInt16(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource) override;
    float writeInt16BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                       bool clearSource) override;
    float mixInt16(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                   float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float mixInt16BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                     float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    // Rounds down where the SSE2 writer rounds to nearest: a scaled value of 100.7 becomes 100
    // here and 101 there. The same audio written on two processors may thus differ in the last
    // bit.
    float writeInt24(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource) override;
    float writeInt24BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                       bool clearSource) override;
    float mixInt24(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                   float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float mixInt24BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                     float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float writeInt32(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource, int32_t shift) override;
    float writeInt32BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                       bool clearSource, int32_t shift) override;
    float mixInt32(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                   float gainStepA, float gainStepB, float peakStart, bool clearSource, int32_t shift) override;
    float mixInt32BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                     float gainStepA, float gainStepB, float peakStart, bool clearSource, int32_t shift) override;
    // The interleaving writers have no SSE2 override, so this implementation and the seven others
    // like it serve every variant. The null checks on the peak pointers matter here, as the
    // forwarding class passes the pointers on as they are.
    void writeInt8Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                         float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                         bool clearSource) override;
    void writeUint8Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                          float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                          bool clearSource) override;
    void writeInt16Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                          float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                          bool clearSource) override;
    void writeInt16BEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                            float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                            bool clearSource) override;
    void writeInt24Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                          float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                          bool clearSource) override;
    void writeInt24BEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                            float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                            bool clearSource) override;
    void writeFloatStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                          float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                          bool clearSource) override;
    void writeFloatBEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                            float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                            bool clearSource) override;
    float mixFloat(float* srcA, float* srcB, void* dst, int32_t count, float gainA, float gainB, float gainStepA,
                   float gainStepB, float peakStart, bool clearSource) override;
    float mixFloatBE(float* srcA, float* srcB, void* dst, int32_t count, float gainA, float gainB, float gainStepA,
                     float gainStepB, float peakStart, bool clearSource) override;
    float writeFloat(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource) override;
    float writeFloatBE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                       bool clearSource) override;
};

// Hands every conversion unchanged to the generic converter it owns.
class IntFloatConverterPIII : public IntFloatConverter
{
public:
    // Takes over the generic converter.
    explicit IntFloatConverterPIII(IntFloatConverterGeneric* generic) : generic_(generic) {}

    // Inherited by IntFloatConverterPIV, so it has to serve both classes. It is the place where
    // the owned generic converter is let go, because the defaulted destructor does nothing with
    // the raw pointer. The generic one must not be used by others after this.
    void release() override;
    int32_t processorLevel() const override { return kLevelPIII; }

    // Forwarding costs one extra call per block and not per sample. These overrides are also what
    // IntFloatConverterPIV falls back on for each format it does not override itself.
    void readInt8(const void* src, float* dst, int32_t count, float gain) override;
    void readInt8Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                        float gainRight) override;
    void readUint8(const void* src, float* dst, int32_t count, float gain) override;
    void readUint8Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight) override;
    void readInt16(const void* src, float* dst, int32_t count, float gain) override;
    void readInt16Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight) override;
    void readInt16BE(const void* src, float* dst, int32_t count, float gain) override;
    void readInt16BEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                           float gainRight) override;
    void readInt24(const void* src, float* dst, int32_t count, float gain) override;
    void readInt24Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight) override;
    void readInt24BE(const void* src, float* dst, int32_t count, float gain) override;
    void readInt24BEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                           float gainRight) override;
    // The shift goes through untouched, so its range of 0 to 31 is the caller's duty here as it is
    // with the generic converter. IntFloatConverterPIV adds no 32-bit integer code, so these calls
    // take the same route there.
    void readInt32(const void* src, float* dst, int32_t count, float gain, int32_t shift) override;
    void readInt32Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight, int32_t shift) override;
    void readInt32BE(const void* src, float* dst, int32_t count, float gain, int32_t shift) override;
    void readInt32BEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                           float gainRight, int32_t shift) override;
    void readFloat(const void* src, float* dst, int32_t count, float gain) override;
    void readFloatStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight) override;
    void readFloatBE(const void* src, float* dst, int32_t count, float gain) override;
    void readFloatBEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                           float gainRight) override;
    float writeFloatClipped(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                            bool clearSource) override;
    float writeFloatBEClipped(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                              bool clearSource) override;
    float mixFloatClipped(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                          float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float mixFloatBEClipped(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                            float gainB, float gainStepA, float gainStepB, float peakStart,
                            bool clearSource) override;
    float writeInt8(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                    bool clearSource) override;
    float mixInt8(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                  float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float writeUint8(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource) override;
    float mixUint8(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                   float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float writeInt16(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource) override;
    float writeInt16BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                       bool clearSource) override;
    float mixInt16(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                   float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float mixInt16BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                     float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float writeInt24(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource) override;
    float writeInt24BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                       bool clearSource) override;
    float mixInt24(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                   float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float mixInt24BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                     float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float writeInt32(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource, int32_t shift) override;
    float writeInt32BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                       bool clearSource, int32_t shift) override;
    float mixInt32(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                   float gainStepA, float gainStepB, float peakStart, bool clearSource, int32_t shift) override;
    float mixInt32BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                     float gainStepA, float gainStepB, float peakStart, bool clearSource, int32_t shift) override;
    // The peak pointers are handed on without being read, so a null one is as acceptable here as
    // in the generic converter.
    void writeInt8Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                         float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                         bool clearSource) override;
    void writeUint8Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                          float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                          bool clearSource) override;
    void writeInt16Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                          float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                          bool clearSource) override;
    void writeInt16BEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                            float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                            bool clearSource) override;
    void writeInt24Stereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                          float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                          bool clearSource) override;
    void writeInt24BEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                            float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                            bool clearSource) override;
    void writeFloatStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                          float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                          bool clearSource) override;
    void writeFloatBEStereo(float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                            float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight,
                            bool clearSource) override;
    float mixFloat(float* srcA, float* srcB, void* dst, int32_t count, float gainA, float gainB, float gainStepA,
                   float gainStepB, float peakStart, bool clearSource) override;
    float mixFloatBE(float* srcA, float* srcB, void* dst, int32_t count, float gainA, float gainB, float gainStepA,
                     float gainStepB, float peakStart, bool clearSource) override;
    float writeFloat(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource) override;
    float writeFloatBE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                       bool clearSource) override;

protected:
    // Protected, so outside code can neither delete such an object nor place one on the stack;
    // release() is the way to end it. The destructor is virtual, as the override shows, so
    // deleting through this class also runs that of IntFloatConverterPIV.
    ~IntFloatConverterPIII() override = default;

    // Held from construction to release and stored without a null check, so the constructor must
    // be given a real object. It is protected and not private because IntFloatConverterPIV calls
    // it directly for the runs it does not handle with vectors.
    IntFloatConverterGeneric* generic_;
};

// SSE2: vector code for the 16-bit and packed 24-bit formats, clipped floats and some float
// reads at unity gain; everything else, and runs of 14 samples or fewer, go to the generic
// converter. The readers give the generic results bit for bit. The 16- and 24-bit writers round to nearest with ties to even
// (the 24-bit ones at 24-bit resolution, where the generic writer rounds down), so a tie or a
// 24-bit sample may differ from the generic result by one step. The float buffer must lie on a
// 4-byte boundary (else the call goes to the generic converter); the integer side takes any.
class IntFloatConverterPIV : public IntFloatConverterPIII
{
public:
    // Adds no state of its own: ownership of the generic converter passes to the base class, whose
    // release() ends both objects.
    explicit IntFloatConverterPIV(IntFloatConverterGeneric* generic) : IntFloatConverterPIII(generic) {}

    // Must be overridden again, or the object would report the level of the class it derives from.
    int32_t processorLevel() const override { return kLevelPIV; }

    // A run of 14 samples goes to the generic reader and one of 15 is the shortest that can take
    // the vector path. A destination address ending in 2, for instance, also goes to the generic
    // one. As the results are identical, the caller need not know which path was taken.
    void readInt16(const void* src, float* dst, int32_t count, float gain) override;
    // Has two float destinations, and the 4-byte rule concerns both of them, not just left.
    void readInt16Stereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                         float gainRight) override;
    void readInt16BE(const void* src, float* dst, int32_t count, float gain) override;
    void readInt16BEStereo(const void* src, float* left, float* right, int32_t frames, float gainLeft,
                           float gainRight) override;
    // The one 24-bit reader with vector code. The stereo and big-endian ones are not overridden,
    // so they reach the generic converter through the base class.
    void readInt24(const void* src, float* dst, int32_t count, float gain) override;
    // At unity gain with the destination 1 to 63 bytes past the source modulo 4,096, where the
    // C library's block copy slows down many times over, the bits are copied in vectors;
    // otherwise the generic reader (a block copy at unity gain).
    void readFloat(const void* src, float* dst, int32_t count, float gain) override;
    // Without ramp, at unity gain, with no peak asked (peakStart -1) and both buffers 16-byte
    // aligned, the samples are only clipped and the answer is 0; otherwise the generic writer.
    float writeFloatClipped(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                            bool clearSource) override;
    // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, so halves are not pushed in
    // one direction. Here the float buffer that needs the 4-byte boundary is the source, while the
    // destination may start at any byte.
    float writeInt16(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource) override;
    float writeInt16BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                       bool clearSource) override;
    // Both sources are float buffers, so both come under the 4-byte rule. The two integer
    // destinations may be at any address, even with different alignment from each other.
    float mixInt16(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                   float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    float mixInt16BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                     float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    // Rounding takes place at the final 24-bit resolution, so the error is at most half a step;
    // rounding down can lose almost a whole one.
    float writeInt24(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                     bool clearSource) override;
    float writeInt24BE(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
                       bool clearSource) override;
    float mixInt24(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                   float gainStepA, float gainStepB, float peakStart, bool clearSource) override;
    // Has to round just as mixInt24 does, since byte order must change only the layout: a sum of
    // 0x010203 is stored as 01 02 03 (hex) here and as 03 02 01 there.
    float mixInt24BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
                     float gainStepA, float gainStepB, float peakStart, bool clearSource) override;

protected:
    // Kept protected like that of the base class; a public one would let callers delete the object
    // directly and skip release(), leaving the generic converter behind.
    ~IntFloatConverterPIV() override = default;
};

// The process-wide converter: null before installIntFloatConverter and after the release.
extern IntFloatConverter* gIntFloatConverter;
// Releases the converter held, then stores a new one of the chosen variant. Start-up thread.
void installIntFloatConverter();
// Releases the converter held, if any, and clears the pointer. Shut-down thread.
void releaseIntFloatConverter();

} // namespace vorn
