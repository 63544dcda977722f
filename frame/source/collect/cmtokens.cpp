// CmTokens.
#include "collect/cmtokens.h"

namespace vorn {

namespace {

// Cuts a text into tokens one call at a time: nextToken moves position_ through text_, copies the
// piece into token_ and notes in lastSeparator_ what ended it. The separators are given anew with
// each call and may differ. Equality, order and hash go by the text alone, however far the reading
// has come.
FUnknown* createTokens()
{
    return new CmTokens;
}

bool inSet(char16_t c, const char16_t* set)
{
    // The terminator never counts as a separator, so spanIn stops at the text's end; a null set
    // matches nothing, and nextToken then gives the whole rest.
    if (!set || c == 0)
        return false;
    for (; *set != 0; ++set)
        if (*set == c)
            return true;
    return false;
}

} // namespace

MetaClass CmTokens::metaClass("CmTokens", &createTokens, nullptr, &CmObject::metaClass);

CmTokens::CmTokens() : text_(u""), token_(u"") {}

CmTokens::CmTokens(const char16_t* text) : text_(text ? text : u""), token_(u""), lastSeparator_(u'\n') {}

CmTokens::CmTokens(const CmTokens& other)
    : CmObject(other), text_(other.text_), token_(other.token_), lastSeparator_(other.lastSeparator_)
{
}

CmTokens& CmTokens::operator=(const CmTokens& other)
{
    if (this != &other) {
        text_ = other.text_;
        token_ = other.token_;
        lastSeparator_ = other.lastSeparator_;
        // The new text is read from its beginning; self-assignment keeps the place.
        position_ = 0;
    }
    return *this;
}

int32_t CmTokens::spanIn(const char16_t* text, const char16_t* set)
{
    int32_t length = 0;
    if (text)
        while (inSet(text[length], set))
            ++length;
    return length;
}

const char16_t* CmTokens::findAny(const char16_t* text, const char16_t* set)
{
    if (!text)
        return nullptr;
    for (; *text != 0; ++text)
        if (inSet(*text, set))
            return text;
    return nullptr;
}

const char16_t* CmTokens::nextToken(const char16_t* separators)
{
    const char16_t* text = text_.text16();
    if (text[position_] == 0) {
        token_.assign16(u"");
        lastSeparator_ = 0;
        return token_.text16();
    }
    // Leading separators are skipped as a run, so "a,,b" gives "a" and "b" with no empty token
    // between.
    position_ += spanIn(text + position_, separators);
    const char16_t* start = text + position_;
    // Only separators were left: lastSeparator_ keeps its value, and the next call sets it to 0.
    if (*start == 0) {
        token_.assign16(u"");
        return token_.text16();
    }
    const char16_t* separator = findAny(start, separators);
    const int32_t length = separator ? int32_t(separator - start) : text_.length() - position_;
    lastSeparator_ = separator ? *separator : 0;
    token_.assign16(start, length);
    // Stops on the separator, not behind it: after "a" from "a=b;c" with "=", a call with ";"
    // gives "=b". The returned pointer is into token_, which the next call overwrites.
    position_ += length;
    return token_.text16();
}

bool CmTokens::isEqual(const CmObject* other) const
{
    if (other && other->isTypeOf("CmTokens"))
        return text_.compare(static_cast<const CmTokens*>(other)->text_) == 0;
    return CmObject::isEqual(other);
}

int32_t CmTokens::compare(const CmObject* other) const
{
    if (other && other->isTypeOf("CmTokens")) {
        const int32_t order = text_.compare(static_cast<const CmTokens*>(other)->text_);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    return CmObject::compare(other);
}

uint32_t CmTokens::hash(uint32_t tableSize) const
{
    return ConstString::hash16(text_.text16(), tableSize);
}

CmObject* CmTokens::clone() const
{
    return new CmTokens(*this);
}

} // namespace vorn
