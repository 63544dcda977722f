// CmRegularExpression, the name filter: wildcard patterns with "*", "?" and backslash escapes.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

namespace vorn {

// "*" stands for any run of characters (also none), "?" for one character or none, and a
// backslash makes the next character literal. A pattern holding a doubled star that is not
// escaped is compared with the whole text as plain text. Matching does not change the
// expression, so one expression may be used from several threads at once; changing it may not
// overlap with any other use.
class CmRegularExpression : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmRegularExpression, CmObject)

    // No pattern, case-sensitive.
    CmRegularExpression() = default;
    // A null pattern is the empty pattern, which matches only the empty text.
    explicit CmRegularExpression(const char16_t* pattern, bool caseSensitive = true);
    CmRegularExpression(const CmRegularExpression& other);

    // Whether the whole text matches; a null text counts as the empty text. Without the
    // case-sensitive flag characters are compared after lower-casing. Time grows with the
    // pattern's length times the text's length; there is no recursion. False also when the
    // working memory cannot be had.
    bool match(const char16_t* text) const;
    // False when the pattern holds a doubled star that makes it a plain-text comparison.
    static bool usesWildcards(const char16_t* pattern);

    const String& getPattern() const { return pattern_; }
    bool isCaseSensitive() const { return caseSensitive_; }

    // The pattern as an archived string (at most 50000 bytes), then the flag as a 16-bit
    // boolean; false when either cannot be read or written.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "Expression" (the pattern, copied) and "CaseSensitive" (0 or 1).
    bool store(FAttributes& attributes) const override;
    // A missing "Expression" gives the empty pattern, a missing "CaseSensitive" keeps the
    // flag; answers true.
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new CmRegularExpression(*this); }

protected:
    ~CmRegularExpression() override = default;

private:
    String pattern_;
    bool caseSensitive_ = true;
};

} // namespace vorn
