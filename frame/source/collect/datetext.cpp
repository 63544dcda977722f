// Date and time texts in English (United States).
#include "collect/datetext.h"

#include "collect/cmdate.h"

#include <cstdio>

namespace vorn {

namespace {

// Texts longer than this many tokens, numbers of more digits and words of more letters are no
// dates: they are refused before any arithmetic on them.
constexpr int kMaxTokens = 24;
// Four digits keep a value at 9999 or below, so the accumulation in tokenize cannot overflow.
constexpr int kMaxDigits = 4;
constexpr int kMaxLetters = 12;

struct Token
{
    enum Kind
    {
        kNumber,
        kWord,
        kColon,
        kSeparator,
    };
    Kind kind = kSeparator;
    int32_t value = 0;
    int32_t digits = 0;
    // Zero-filled and one longer than the letter limit, so the word is terminated however many
    // letters tokenize writes.
    char word[kMaxLetters + 1] = {};
    // Set by readTime on the tokens of the time of day, which readDate then passes over.
    bool used = false;
};

struct Tokens
{
    Token items[kMaxTokens];
    int count = 0;
};

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0;
}

bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Splits by character class, so no spaces are needed between tokens: "2:05pm" gives the number 2,
// a colon, the number 5 with two digits, and the word PM. White space ends a token but leaves none
// itself. A character outside the known classes refuses the whole text.
bool tokenize(const char16_t* text, Tokens& tokens)
{
    for (const char16_t* p = text; *p != 0;) {
        if (isSpace(*p)) {
            ++p;
            continue;
        }
        if (tokens.count == kMaxTokens)
            return false;
        Token& token = tokens.items[tokens.count++];
        if (isDigit(*p)) {
            token.kind = Token::kNumber;
            for (; isDigit(*p); ++p) {
                // Leading zeros count as digits, so "00014" is refused although its value is
                // small.
                if (++token.digits > kMaxDigits)
                    return false;
                token.value = token.value * 10 + (*p - u'0');
            }
        } else if (isLetter(*p)) {
            token.kind = Token::kWord;
            int letters = 0;
            for (; isLetter(*p); ++p) {
                if (letters == kMaxLetters)
                    return false;
                // Narrowing loses nothing here, because isLetter lets only ASCII letters through.
                char c = char(*p);
                token.word[letters++] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
            }
        } else if (*p == u':') {
            token.kind = Token::kColon;
            ++p;
        } else if (*p == u'/' || *p == u'-' || *p == u'.' || *p == u',') {
            token.kind = Token::kSeparator;
            ++p;
        } else {
            return false;
        }
    }
    return true;
}

bool wordIs(const Token& token, const char* word)
{
    if (token.kind != Token::kWord)
        return false;
    int i = 0;
    for (; word[i] != 0; ++i)
        if (token.word[i] != word[i])
            return false;
    // The word must end where the pattern ends, otherwise "AMX" would pass as "AM".
    return token.word[i] == 0;
}

// A full or three-letter English name of the upper-case list (1-based), else 0.
int32_t nameIndex(const Token& token, const char16_t* (*name)(int32_t), int32_t count)
{
    if (token.kind != Token::kWord)
        return 0;
    for (int32_t n = 1; n <= count; ++n) {
        const char16_t* full = name(n);
        int i = 0;
        // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, matching the
        // capitals that tokenize stores.
        while (full[i] != 0 && token.word[i] != 0 && (full[i] & ~0x20) == token.word[i])
            ++i;
        // "MAR" stops at i == 3 and "MARCH" at the end of the full name, so both give 3. "MA"
        // stops at 2 and "SEPT" at 4 with letters of the name left, so neither matches.
        if (token.word[i] == 0 && (full[i] == 0 || i == 3))
            return n;
    }
    return 0;
}

int32_t monthIndex(const Token& token)
{
    return nameIndex(token, &CmDate::getMonthName, 12);
}

int32_t weekdayIndex(const Token& token)
{
    return nameIndex(token, &CmDate::getWeekdayName, 7);
}

// Finds and consumes the time of day; false when the text holds a malformed or second time.
bool readTime(Tokens& tokens, DateTimeParts& parts, bool& found)
{
    found = false;
    for (int i = 0; i < tokens.count; ++i) {
        Token& first = tokens.items[i];
        if (first.kind != Token::kNumber || first.used)
            continue;
        int next = i + 1;
        int32_t values[3] = {first.value, 0, 0};
        int fields = 1;
        while (fields < 3 && next + 1 < tokens.count && tokens.items[next].kind == Token::kColon
               && tokens.items[next + 1].kind == Token::kNumber) {
            // Checked by digits rather than by value, so "2:005" is refused.
            if (tokens.items[next + 1].digits > 2)
                return false;
            values[fields++] = tokens.items[next + 1].value;
            next += 2;
        }
        int32_t half = -1; // 0 AM, 1 PM
        if (next < tokens.count) {
            const Token& marker = tokens.items[next];
            if (wordIs(marker, "AM") || wordIs(marker, "A"))
                half = 0;
            else if (wordIs(marker, "PM") || wordIs(marker, "P"))
                half = 1;
        }
        // A lone number without an AM or PM mark may belong to the date, so it stays unused for
        // readDate.
        if (fields == 1 && half < 0)
            continue;
        if (found || first.digits > 2)
            return false;
        found = true;
        int32_t hour = values[0];
        if (half >= 0) {
            if (hour < 1 || hour > 12)
                return false;
            // The remainder turns 12 into 0 before the half day is added: 12 AM gives 0, 12 PM
            // gives 12 and 2 PM gives 14.
            hour = hour % 12 + half * 12;
            // Moves past the AM or PM word so that the loop below marks it as used too. Left over,
            // it would reach readDate and be refused as an unknown month.
            ++next;
        }
        if (hour > 23 || values[1] > 59 || values[2] > 59)
            return false;
        parts.hour = hour;
        parts.minute = values[1];
        parts.second = values[2];
        for (int k = i; k < next; ++k)
            tokens.items[k].used = true;
    }
    // A colon that no time consumed means a malformed time, such as "10:" or the fourth field of
    // "1:2:3:4". This also means that readDate meets no unused colons.
    for (int i = 0; i < tokens.count; ++i)
        if (!tokens.items[i].used && tokens.items[i].kind == Token::kColon)
            return false;
    return true;
}

int32_t fullYear(const Token& token)
{
    // The digits as typed decide, not the value: "29" gives 2029 and "30" gives 1930, while "0029"
    // stays 29 and is refused by the year check in readDate.
    if (token.digits <= 2)
        return token.value < 30 ? 2000 + token.value : 1900 + token.value;
    return token.value;
}

// Reads the date from the tokens the time left; false when they form none.
bool readDate(const Tokens& tokens, DateTimeParts& parts)
{
    const Token* elements[3];
    int count = 0;
    bool first = true;
    for (int i = 0; i < tokens.count; ++i) {
        const Token& token = tokens.items[i];
        if (token.used || token.kind == Token::kSeparator)
            continue;
        // A weekday name is accepted only as the first remaining element, and is dropped without
        // being compared with the date.
        if (token.kind == Token::kWord && first && weekdayIndex(token) != 0) {
            first = false;
            continue;
        }
        first = false;
        if (token.kind == Token::kWord && monthIndex(token) == 0)
            return false;
        if (count == 3)
            return false;
        elements[count++] = &token;
    }
    // No date is not an error here: hasDate stays false, and readDateTimeText decides whether a
    // time alone was given.
    if (count == 0)
        return true;
    if (count != 3)
        return false;
    const Token* dayToken;
    const Token* yearToken;
    int32_t month;
    // The position of a month name, or else the length of the first number, picks the order: "Mar
    // 14, 2024", "14 Mar 2024", "2024-03-14", and otherwise month first as in "3/14/2024". A name
    // in any other place ends up as the day or year token and fails the kind check below.
    if (elements[0]->kind == Token::kWord) {
        month = monthIndex(*elements[0]);
        dayToken = elements[1];
        yearToken = elements[2];
    } else if (elements[1]->kind == Token::kWord) {
        month = monthIndex(*elements[1]);
        dayToken = elements[0];
        yearToken = elements[2];
    } else if (elements[0]->digits >= 3) {
        yearToken = elements[0];
        // A month of three or more digits becomes 0, which is no month, so the validity check
        // refuses it.
        month = elements[1]->digits <= 2 ? elements[1]->value : 0;
        dayToken = elements[2];
    } else {
        month = elements[0]->value;
        dayToken = elements[1];
        yearToken = elements[2];
    }
    if (dayToken->kind != Token::kNumber || yearToken->kind != Token::kNumber || dayToken->digits > 2)
        return false;
    const int32_t year = fullYear(*yearToken);
    if (year < 100 || !CmDate::isValid(dayToken->value, month, year))
        return false;
    parts.hasDate = true;
    parts.day = dayToken->value;
    parts.month = month;
    parts.year = year;
    return true;
}

void assignAscii(String& out, const char* text)
{
    char16_t wide[128];
    int i = 0;
    // Stops at 127 characters to leave room for the terminator.
    for (; text[i] != 0 && i < 127; ++i)
        wide[i] = char16_t(static_cast<unsigned char>(text[i]));
    wide[i] = 0;
    out.assign16(wide);
}

} // namespace

bool formatDateText(String& out, int32_t day, int32_t month, int32_t year, DateTextStyle style)
{
    if (year < 1601 || year > 9999 || !CmDate::isValid(day, month, year))
        return false;
    if (style == DateTextStyle::kShort) {
        char text[32];
        std::snprintf(text, sizeof(text), "%d/%d/%04d", int(month), int(day), int(year));
        assignAscii(out, text);
        return true;
    }
    const CmDate date(day, month, year);
    String text(date.getWeekdayName());
    text.append16(u", ");
    text.append16(CmDate::getMonthName(month));
    char numbers[32];
    std::snprintf(numbers, sizeof(numbers), " %d, %04d", int(day), int(year));
    text.append8(numbers);
    out = text;
    return true;
}

bool formatTimeText(String& out, int32_t hour, int32_t minute, int32_t second, bool withSeconds)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // Hours 0 and 12 both show as 12, so 0:05 reads "12:05 AM" and 13:05 reads "1:05 PM".
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const char* half = hour < 12 ? "AM" : "PM";
    char text[32];
    if (withSeconds)
        std::snprintf(text, sizeof(text), "%d:%02d:%02d %s", hour12, int(minute), int(second), half);
    else
        std::snprintf(text, sizeof(text), "%d:%02d %s", hour12, int(minute), half);
    assignAscii(out, text);
    return true;
}

bool readDateTimeText(const char16_t* text, DateTimeParts& out)
{
    if (!text)
        return false;
    Tokens tokens;
    if (!tokenize(text, tokens))
        return false;
    DateTimeParts parts;
    bool hasTime = false;
    // The time has to be read first, because readDate takes whatever tokens it left unused. In
    // "3/14/2024 2:05 PM" the time claims the last four tokens and the date gets 3, 14 and 2024.
    if (!readTime(tokens, parts, hasTime) || !readDate(tokens, parts))
        return false;
    // Catches texts that hold neither part, such as blanks, separators alone or a single weekday
    // name.
    if (!parts.hasDate && !hasTime)
        return false;
    // The parts are collected in a local and handed over only here, which keeps out unchanged on
    // each failure above.
    out = parts;
    return true;
}

} // namespace vorn
