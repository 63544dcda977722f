// Wildcard patterns: matching, the archive form and the attribute form.
#include "collect/wildcard.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace vorn {

namespace {

FUnknown* createExpression() { return static_cast<CmObject*>(new CmRegularExpression); }

// One step of a pattern: a literal character, "?", "*", or a backslash that ends the pattern.
struct PatternStep
{
    enum Kind
    {
        kLiteral,
        kOptionalChar,
        kAnyRun,
        kTrailingEscape,
    };
    Kind kind;
    char16_t unit;
};

// Room for n items: on the stack up to N, beyond that on the heap (std::bad_alloc when it cannot
// be had), so that matching the usual short names and patterns allocates nothing.
template <class T, size_t N>
class WorkingRoom
{
public:
    explicit WorkingRoom(size_t n) : items_(n <= N ? inline_ : (heap_ = std::make_unique<T[]>(n)).get()) {}
    T* get() const { return items_; }

private:
    T inline_[N];
    std::unique_ptr<T[]> heap_;
    T* items_;
};

// What one pass over a pattern finds besides its steps.
struct PatternShape
{
    size_t stepCount;
    // A doubled star as usesWildcards finds it: the pattern is then plain text. (usesWildcards
    // stops at a 0 unit; a pattern holding one matches no text either way.)
    bool doubledStar;
    // Literals and stars only, no two stars in a row (an escaped backslash before a doubled star
    // leaves both stars wildcards, and the table alone treats the first of them as a step that
    // is not the last).
    bool literalsAndRuns;
};

// The steps of the pattern's n units into steps, which has room for n, in one pass with what
// the pattern's shape needs.
PatternShape stepsOf(const char16_t* pattern, int32_t n, PatternStep* steps)
{
    PatternShape shape{0, false, true};
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = pattern[i];
        if (c == u'?') {
            steps[shape.stepCount++] = {PatternStep::kOptionalChar, c};
            shape.literalsAndRuns = false;
        } else if (c == u'*') {
            if (i + 1 < n && pattern[i + 1] == u'*' && (i == 0 || pattern[i - 1] != u'\\'))
                shape.doubledStar = true;
            if (shape.stepCount > 0 && steps[shape.stepCount - 1].kind == PatternStep::kAnyRun)
                shape.literalsAndRuns = false;
            steps[shape.stepCount++] = {PatternStep::kAnyRun, c};
        } else if (c == u'\\') {
            if (i + 1 < n) {
                steps[shape.stepCount++] = {PatternStep::kLiteral, pattern[++i]};
            } else {
                steps[shape.stepCount++] = {PatternStep::kTrailingEscape, c};
                shape.literalsAndRuns = false;
            }
        } else {
            steps[shape.stepCount++] = {PatternStep::kLiteral, c};
        }
    }
    return shape;
}

bool unitsEqual(char16_t a, char16_t b, bool caseSensitive)
{
    if (a == b)
        return true;
    return !caseSensitive && ConstString::toLowerChar16(a) == ConstString::toLowerChar16(b);
}

// The wildcard match, computed step by step from the pattern's end: after handling step j,
// matches[t] tells whether the pattern from step j on matches the text from position t on.
// This gives the answers of the recursive definition (a star at the end of the text matches
// only as the pattern's last character) without recursion or repeated work.
bool wildcardMatch(const PatternStep* steps, size_t stepCount, const char16_t* text, size_t length,
                   bool caseSensitive)
{
    WorkingRoom<uint8_t, 512> rows(2 * (length + 1));
    uint8_t* next = rows.get();
    uint8_t* current = next + length + 1;
    std::fill_n(next, 2 * (length + 1), uint8_t(0));
    next[length] = 1;
    for (size_t j = stepCount; j-- > 0;) {
        const PatternStep& step = steps[j];
        switch (step.kind) {
        case PatternStep::kLiteral:
            // The exact comparison in a loop of its own, which the compiler can run in vectors.
            if (caseSensitive) {
                for (size_t t = 0; t < length; ++t)
                    current[t] = next[t + 1] & uint8_t(text[t] == step.unit);
            } else {
                for (size_t t = 0; t < length; ++t)
                    current[t] = next[t + 1] && unitsEqual(text[t], step.unit, caseSensitive);
            }
            current[length] = 0;
            break;
        case PatternStep::kOptionalChar:
            for (size_t t = 0; t < length; ++t)
                current[t] = next[t] || next[t + 1];
            current[length] = next[length];
            break;
        case PatternStep::kAnyRun: {
            uint8_t anyLater = next[length];
            for (size_t t = length; t-- > 0;) {
                anyLater = anyLater || next[t];
                current[t] = anyLater;
            }
            current[length] = j + 1 == stepCount;
            break;
        }
        case PatternStep::kTrailingEscape:
            for (size_t t = 0; t < length; ++t)
                current[t] = 0;
            current[length] = 1;
            break;
        }
        // A row without a match stays so through every earlier step (only the pattern's last
        // step can mark the text's end on its own), so the answer is known.
        if (!std::memchr(current, 1, length + 1))
            return false;
        std::swap(next, current);
    }
    return next[0] != 0;
}

// The match of literals and stars: the walk that takes each star as short as it can and, where
// a literal fails, lets the last star take one character more. Its answers are the table's for
// such patterns: a star that the text's end reaches is followed by nothing or by a literal, so
// it matches there as the table says. Time is near the text's length for the usual names, at
// most its length times the pattern's.
// The text is read up to its terminator, with no pass to measure it first.
bool runMatch(const PatternStep* steps, size_t stepCount, const char16_t* text, bool caseSensitive)
{
    size_t step = 0;
    size_t at = 0;
    size_t lastRun = stepCount;
    size_t resumeAt = 0;
    while (text[at] != 0) {
        if (step < stepCount && steps[step].kind == PatternStep::kAnyRun) {
            lastRun = step++;
            resumeAt = at;
        } else if (step < stepCount && unitsEqual(text[at], steps[step].unit, caseSensitive)) {
            ++step;
            ++at;
        } else if (lastRun != stepCount) {
            // After a star comes a literal or the end: the next place where the literal stands
            // is where the walk can go on.
            step = lastRun + 1;
            at = resumeAt + 1;
            if (step < stepCount) {
                const char16_t unit = steps[step].unit;
                if (caseSensitive) {
                    while (text[at] != 0 && text[at] != unit)
                        ++at;
                } else {
                    while (text[at] != 0 && !unitsEqual(text[at], unit, false))
                        ++at;
                }
            }
            resumeAt = at;
        } else {
            return false;
        }
    }
    while (step < stepCount && steps[step].kind == PatternStep::kAnyRun)
        ++step;
    return step == stepCount;
}

size_t lengthOf(const char16_t* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

} // namespace

MetaClass CmRegularExpression::metaClass("CmRegularExpression", createExpression, nullptr, &CmObject::metaClass);

CmRegularExpression::CmRegularExpression(const char16_t* pattern, bool caseSensitive)
    : pattern_(pattern ? pattern : u""), caseSensitive_(caseSensitive)
{
}

CmRegularExpression::CmRegularExpression(const CmRegularExpression& other)
    : CmObject(), pattern_(other.pattern_), caseSensitive_(other.caseSensitive_)
{
    pattern_.toWideString();
}

bool CmRegularExpression::usesWildcards(const char16_t* pattern)
{
    if (!pattern)
        return true;
    for (size_t i = 0; pattern[i] != 0 && pattern[i + 1] != 0; ++i) {
        if (pattern[i] == u'*' && pattern[i + 1] == u'*' && (i == 0 || pattern[i - 1] != u'\\'))
            return false;
    }
    return true;
}

bool CmRegularExpression::match(const char16_t* text) const
{
    if (!text)
        text = u"";
    const char16_t* pattern = pattern_.text16();
    const int32_t n = pattern_.length();
    try {
        WorkingRoom<PatternStep, 64> steps(static_cast<size_t>(n));
        const PatternShape shape = stepsOf(pattern, n, steps.get());
        if (shape.doubledStar)
            return pattern_.compare(ConstString(text), !caseSensitive_) == 0;
        if (shape.literalsAndRuns)
            return runMatch(steps.get(), shape.stepCount, text, caseSensitive_);
        return wildcardMatch(steps.get(), shape.stepCount, text, lengthOf(text), caseSensitive_);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CmRegularExpression::readBinary(CmStreamContext& archive)
{
    String pattern;
    if (!readArchivedString(archive.getStreamer(), pattern))
        return false;
    bool caseSensitive = true;
    if (!archive.getStreamer().readBool(caseSensitive))
        return false;
    pattern.toWideString();
    pattern_.moveFrom(pattern);
    caseSensitive_ = caseSensitive;
    return true;
}

bool CmRegularExpression::writeBinary(CmStreamContext& archive) const
{
    return writeArchivedString(archive.getStreamer(), pattern_) && archive.getStreamer().writeBool(caseSensitive_);
}

bool CmRegularExpression::store(FAttributes& attributes) const
{
    attributes.setString16("Expression", pattern_.text16(), true);
    attributes.setInt("CaseSensitive", caseSensitive_ ? 1 : 0);
    return true;
}

bool CmRegularExpression::restore(const FAttributes& attributes)
{
    const char16_t* pattern = attributes.getString16("Expression");
    pattern_.assign16(pattern ? pattern : u"");
    pattern_.toWideString();
    attributes.getBool("CaseSensitive", caseSensitive_);
    return true;
}

} // namespace vorn
