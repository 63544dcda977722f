// Benchmarks of the string family and text conversion beside the standard library and ICU:
// substring search, comparison (also ignoring case, beside strcasecmp), appending one character,
// UTF-8 decoding, counting the characters of a text beside ICU's break iterator, numbers read from
// and written to texts (also parseDouble on short and long texts) beside std::from_chars and
// std::to_chars, the name filter's wildcards beside fnmatch, and the file system's native texts of
// paths and names beside ICU's UTF-8 conversions.
#include "base/fstring.h"
#include "base/textconvert.h"
#include "collect/wildcard.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "ratio.h"

#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include <charconv>
#include <fnmatch.h>
#include <strings.h>
#include <string>
#include <vector>

namespace vorn {
namespace {

constexpr int kHaystackLength = 64 * 1024;
const char kNeedle[] = "quartz-jumping-ox"; // 17 characters

// Letters and spaces in a fixed pseudo-random order, the needle at the very end.
std::string haystack8()
{
    std::string text;
    uint32_t state = 12345;
    while (text.size() + sizeof(kNeedle) - 1 < kHaystackLength) {
        state = state * 1664525u + 1013904223u;
        const uint32_t pick = (state >> 24) % 27;
        text.push_back(pick == 26 ? ' ' : char('a' + pick));
    }
    return text + kNeedle;
}

std::u16string widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void BM_FindText8(benchmark::State& state)
{
    const std::string text = haystack8();
    const String own(text.c_str());
    const String needle(kNeedle);
    const std::string reference(text);
    const std::string referenceNeedle(kNeedle);
    bench::compareSideBySide(
        state, 16, [&] { benchmark::DoNotOptimize(own.findNext(0, needle)); },
        [&] { benchmark::DoNotOptimize(reference.find(referenceNeedle)); });
}
BENCHMARK(BM_FindText8);

void BM_FindText16(benchmark::State& state)
{
    const std::u16string text = widened(haystack8());
    const String own(text.c_str());
    const std::u16string needleText = widened(kNeedle);
    const String needle(needleText.c_str());
    bench::compareSideBySide(
        state, 16, [&] { benchmark::DoNotOptimize(own.findNext(0, needle)); },
        [&] { benchmark::DoNotOptimize(text.find(needleText)); });
}
BENCHMARK(BM_FindText16);

// 100 characters, equal up to the last one.
std::string compareText(char last) { return std::string(99, 'm') + last; }

void BM_Compare8(benchmark::State& state)
{
    const String a(compareText('a').c_str());
    const String b(compareText('b').c_str());
    const std::string ra = compareText('a');
    const std::string rb = compareText('b');
    bench::compareSideBySide(
        state, 4096, [&] { benchmark::DoNotOptimize(a.compare(b)); },
        [&] { benchmark::DoNotOptimize(ra.compare(rb)); });
}
BENCHMARK(BM_Compare8);

void BM_Compare8With16(benchmark::State& state)
{
    const String a(compareText('a').c_str());
    const std::u16string wide = widened(compareText('b'));
    const String b(wide.c_str());
    const std::string ra = compareText('a');
    const std::string rb = compareText('b');
    bench::compareSideBySide(
        state, 4096, [&] { benchmark::DoNotOptimize(a.compare(b)); },
        [&] { benchmark::DoNotOptimize(ra.compare(rb)); });
}
BENCHMARK(BM_Compare8With16);

// The same 100 characters in other cases, equal but for the last one.
void BM_CompareIgnoringCase(benchmark::State& state)
{
    std::string upper = compareText('a');
    for (size_t i = 0; i < upper.size(); i += 2)
        upper[i] = char(upper[i] - 'a' + 'A');
    const String a(upper.c_str());
    const String b(compareText('b').c_str());
    const std::string ra = upper;
    const std::string rb = compareText('b');
    bench::compareSideBySide(
        state, 4096, [&] { benchmark::DoNotOptimize(a.compare(b, true)); },
        [&] { benchmark::DoNotOptimize(strcasecmp(ra.c_str(), rb.c_str())); });
}
BENCHMARK(BM_CompareIgnoringCase);

// Names of 100 characters with accented letters in other cases and a number, equal but for the
// last letter, in the natural order ignoring every letter's case, beside ICU's comparison with
// full case folding (which knows no numbers).
void BM_CompareNaturalIgnoringCase(benchmark::State& state)
{
    std::u16string upper;
    std::u16string lower;
    while (upper.size() < 96) {
        upper += u"\u00C9TUDE 12 ";
        lower += u"\u00E9tude 12 ";
    }
    upper += u"AAAA";
    lower += u"aaab";
    const String a(upper.c_str());
    const String b(lower.c_str());
    bench::compareSideBySide(
        state, 1024, [&] { benchmark::DoNotOptimize(compareNaturalIgnoringCase(a, b)); },
        [&] {
            UErrorCode error = U_ZERO_ERROR;
            benchmark::DoNotOptimize(u_strCaseCompare(reinterpret_cast<const UChar*>(upper.data()),
                                                      int32_t(upper.size()), reinterpret_cast<const UChar*>(lower.data()),
                                                      int32_t(lower.size()), U_FOLD_CASE_DEFAULT, &error));
        });
}
BENCHMARK(BM_CompareNaturalIgnoringCase);

// One call builds a 16-bit text of 1,000 characters one character at a time.
void BM_AppendChar16(benchmark::State& state)
{
    bench::compareSideBySide(
        state, 16,
        [&] {
            String text(u"");
            for (int i = 0; i < 1000; ++i)
                text.appendChar16(char16_t(u'a' + i % 26));
            benchmark::DoNotOptimize(text.rawBuffer());
        },
        [&] {
            std::u16string text;
            for (int i = 0; i < 1000; ++i)
                text.push_back(char16_t(u'a' + i % 26));
            benchmark::DoNotOptimize(text.data());
        });
}
BENCHMARK(BM_AppendChar16);

// About 4 KB of UTF-8: mostly Latin text with accents (range 0), or mostly CJK (range 1), with
// a few characters outside the Basic Multilingual Plane.
std::string utf8Text(int kind)
{
    const char* piece = kind == 0 ? "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, caf\xC3\xA9 cr\xC3\xA8me, na\xC3\xAFve text. "
                                  : "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95\xE3\x81\x82\xE3\x81\x84 ab ";
    std::string text;
    while (text.size() < 4000) {
        text += piece;
        if (text.size() % 7 == 0)
            text += "\xF0\x9F\x8E\xB5";
    }
    return text;
}

void BM_Utf8ToUtf16(benchmark::State& state)
{
    const std::string text = utf8Text(int(state.range(0)));
    std::vector<char16_t> out(text.size() + 1);
    std::vector<UChar> referenceOut(text.size() + 1);
    bench::compareSideBySide(
        state, 64,
        [&] {
            benchmark::DoNotOptimize(
                multiByteToWide(kCodePageUtf8, text.data(), int32_t(text.size()), out.data(), int32_t(out.size())));
        },
        [&] {
            int32_t written = 0;
            UErrorCode error = U_ZERO_ERROR;
            u_strFromUTF8(referenceOut.data(), int32_t(referenceOut.size()), &written, text.data(),
                          int32_t(text.size()), &error);
            benchmark::DoNotOptimize(written);
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * 64 * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToUtf16)->Arg(0)->Arg(1);

// About 4000 units of UTF-16 in characters of more than one unit: letters with combining accents
// (range 0), emoji with skin tones and flags (range 1), among plain letters; nothing but flags, a
// two thousand regional indicators in one run (range 2).
std::u16string clusterText(int kind)
{
    const std::u16string piece = kind == 0   ? u"Cafe\u0301 na\u0308ive \u304B\u3099 e\u0301\u0323 text. "
                                 : kind == 1 ? u"hi \U0001F44D\U0001F3FD \U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 ok "
                                             : u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7";
    std::u16string text;
    while (text.size() < 4000)
        text += piece;
    return text;
}

// Counting the characters as the user sees them, beside ICU's character break iterator.
void BM_CountCharacters16(benchmark::State& state)
{
    const std::u16string text = clusterText(int(state.range(0)));
    UErrorCode error = U_ZERO_ERROR;
    UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.data()),
                                       int32_t(text.size()), &error);
    if (U_FAILURE(error)) {
        state.SkipWithError("ICU's character break iterator could not be opened");
        return;
    }
    bench::compareSideBySide(
        state, 16, [&] { benchmark::DoNotOptimize(countCharacters16(text.data(), text.size())); },
        [&] {
            size_t count = 0;
            ubrk_first(breaks);
            while (ubrk_next(breaks) != UBRK_DONE)
                ++count;
            benchmark::DoNotOptimize(count);
        });
    ubrk_close(breaks);
}
BENCHMARK(BM_CountCharacters16)->Arg(0)->Arg(1)->Arg(2);

// Decimal texts of integers and of doubles with a fraction, as settings and skin attributes hold
// them; the reading benchmarks take them in turn.
std::vector<std::string> numberTexts(bool fractions)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 256; ++i) {
        const int64_t value = (int64_t(i) * 7919 % 200003) - 100000;
        texts.push_back(fractions ? std::to_string(double(value) / 64.0) : std::to_string(value));
    }
    return texts;
}

// Reads the texts, each followed by the tail, in turn: Vorn's scan (own) and std::from_chars side
// by side.
template <class Number, class Scan>
void compareScans(benchmark::State& state, bool fractions, const std::string& tail, Scan&& own)
{
    std::vector<std::string> texts = numberTexts(fractions);
    for (std::string& text : texts)
        text += tail;
    std::vector<String> strings;
    for (const std::string& text : texts)
        strings.emplace_back(text.c_str());
    size_t at = 0;
    size_t referenceAt = 0;
    bench::compareSideBySide(
        state, 256,
        [&] {
            Number value = 0;
            benchmark::DoNotOptimize(own(strings[at], value));
            benchmark::DoNotOptimize(value);
            at = (at + 1) % strings.size();
        },
        [&] {
            Number value = 0;
            const std::string& text = texts[referenceAt];
            benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value));
            benchmark::DoNotOptimize(value);
            referenceAt = (referenceAt + 1) % texts.size();
        });
}

void BM_ScanInt64(benchmark::State& state)
{
    compareScans<int64_t>(state, false, "", [](const String& text, int64_t& value) { return text.scanInt64(value); });
}
BENCHMARK(BM_ScanInt64);

void BM_ScanFloat(benchmark::State& state)
{
    compareScans<double>(state, true, "", [](const String& text, double& value) { return text.scanFloat(value); });
}
BENCHMARK(BM_ScanFloat);

// parseDouble on decimal texts followed by a tail of range(0) more characters (a number at the
// start of a longer value), beside std::from_chars given the same length.
void BM_ParseDouble(benchmark::State& state)
{
    const std::string tail = state.range(0) > 0 ? " " + std::string(size_t(state.range(0) - 1), 'x') : "";
    compareScans<double>(state, true, tail, [](const String& text, double& value) {
        return parseDouble(text.text8(), text.length(), value);
    });
}
BENCHMARK(BM_ParseDouble)->Arg(0)->Arg(4096);

// The decimal form of an integer into a string that keeps its block, beside std::to_chars into a
// std::string that keeps its own.
void BM_FromInt64(benchmark::State& state)
{
    String own("");
    std::string reference;
    int64_t value = -100000;
    int64_t referenceValue = -100000;
    bench::compareSideBySide(
        state, 256,
        [&] {
            own.fromInt64(value);
            benchmark::DoNotOptimize(own.rawBuffer());
            value += 7919;
        },
        [&] {
            char digits[24];
            const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, referenceValue);
            reference.assign(digits, end.ptr);
            benchmark::DoNotOptimize(reference.data());
            referenceValue += 7919;
        });
}
BENCHMARK(BM_FromInt64);

// File names of a sample library, about one in eight matching "*take*.wav".
void BM_WildcardMatch(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i)
        names.push_back((i % 8 == 0 ? "drums_take_" : "drums_loop_") + std::to_string(i) + (i % 3 ? ".wav" : ".aif"));
    std::vector<std::u16string> wideNames;
    for (const std::string& name : names)
        wideNames.emplace_back(name.begin(), name.end());
    auto filter = IPtr<CmRegularExpression>::adopt(new CmRegularExpression(u"*take*.wav"));
    size_t at = 0;
    size_t referenceAt = 0;
    int64_t own = 0;
    int64_t reference = 0;
    bench::compareSideBySide(
        state, 256,
        [&] {
            own += filter->match(wideNames[at].c_str()) ? 1 : 0;
            at = (at + 1) % wideNames.size();
        },
        [&] {
            reference += fnmatch("*take*.wav", names[referenceAt].c_str(), 0) == 0 ? 1 : 0;
            referenceAt = (referenceAt + 1) % names.size();
        });
    if (own != reference)
        state.SkipWithError("the filter and fnmatch disagree");
}
BENCHMARK(BM_WildcardMatch);

// A project's audio file path with accented folder names, as every file operation turns it into
// its native text (the path's own folder and name joined first, which ICU's side is spared), and
// a native name read back into text as each listed entry is.
const char kNativePath[] = "/home/user/Projekte/Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln"
                           "/Audio/Caf\xC3\xA9 cr\xC3\xA8me take 12.wav";

void BM_NativeTextOfAPath(benchmark::State& state)
{
    String text;
    FNFileSystem::nativeToText(kNativePath, text);
    const FNPath path(text, kFile);
    String wide;
    path.getFullPath(wide);
    wide.toWideString();
    char out[FNFileSystem::kNativeTextSize];
    std::vector<char> referenceOut(FNFileSystem::kNativeTextSize);
    bench::compareSideBySide(
        state, 64, [&] { benchmark::DoNotOptimize(FNFileSystem::getNativeText(path, out)); },
        [&] {
            int32_t written = 0;
            UErrorCode error = U_ZERO_ERROR;
            u_strToUTF8(referenceOut.data(), int32_t(referenceOut.size()), &written,
                        reinterpret_cast<const UChar*>(wide.text16()), wide.length(), &error);
            benchmark::DoNotOptimize(written);
        });
}
BENCHMARK(BM_NativeTextOfAPath);

void BM_TextOfANativeName(benchmark::State& state)
{
    String text;
    std::vector<UChar> referenceOut(sizeof(kNativePath));
    bench::compareSideBySide(
        state, 64,
        [&] {
            FNFileSystem::nativeToText(kNativePath, text);
            benchmark::DoNotOptimize(text.length());
        },
        [&] {
            int32_t written = 0;
            UErrorCode error = U_ZERO_ERROR;
            u_strFromUTF8(referenceOut.data(), int32_t(referenceOut.size()), &written, kNativePath,
                          int32_t(sizeof(kNativePath) - 1), &error);
            benchmark::DoNotOptimize(written);
        });
}
BENCHMARK(BM_TextOfANativeName);

} // namespace
} // namespace vorn
