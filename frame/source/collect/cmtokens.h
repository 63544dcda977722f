// CmTokens: splits a 16-bit text into tokens separated by any of a set of characters.
#pragma once

#include "base/classfactory.h"
#include "base/fobject.h"
#include "base/fstring.h"

namespace vorn {

// Runs of separators count as one and leading separators are skipped. The usual loop: construct
// from the text; while lastSeparator() is not 0, take nextToken(separators). Not synchronised.
class CmTokens : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmTokens, CmObject)

    // The empty text; the last separator is 0.
    CmTokens();
    // Keeps its own copy of the text (null is the empty text); the last separator starts as a
    // line feed so that the loop reads a first token.
    explicit CmTokens(const char16_t* text);
    // Copy the text, the token and the last separator; the copy starts again at the beginning.
    CmTokens(const CmTokens& other);
    CmTokens& operator=(const CmTokens& other);
    ~CmTokens() override = default;

    // The next token for a terminated set of separator characters (null: none). The text is
    // owned by the tokenizer and valid until the next call; at the end it is empty and the
    // last separator becomes 0.
    const char16_t* nextToken(const char16_t* separators);
    // Back to the start of the text.
    void reset() { position_ = 0; }
    // The separator that ended the last token, 0 when it ended at the end of the text.
    char16_t lastSeparator() const { return lastSeparator_; }
    // The character index where the next call starts.
    int32_t getPosition() const { return position_; }
    const String& getText() const { return text_; }

    // The length of the leading run of text whose characters occur in set.
    static int32_t spanIn(const char16_t* text, const char16_t* set);
    // The first character of text that occurs in set, or null.
    static const char16_t* findAny(const char16_t* text, const char16_t* set);

    // Against another tokenizer these compare the texts, case-sensitively.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    uint32_t hash(uint32_t tableSize) const override;
    CmObject* clone() const override;

private:
    String text_;
    int32_t position_ = 0;
    String token_;
    char16_t lastSeparator_ = 0;
};

} // namespace vorn
