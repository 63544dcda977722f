// The size expressions of skin descriptions: parts, operator chains and named values.
#include "gui/skin/uiexpression.h"

#include "base/fstring.h"
#include "base/rect.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <new>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Bounds the recursion that runs from an expression to a view it names, that view's size and back.
// Each step passes depth + 1, so views that name each other end in a failure at depth 11 instead
// of exhausting the stack.
constexpr int32_t kMaxDepth = 10;

bool isOperator(char c)
{
    return c == '+' || c == '-' || c == '*' || c == '/';
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Text of blanks alone comes back empty, and the callers rely on that: partValue and tokenValue
// read the first character without checking the length, so empty strings are filtered out before
// them.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The first decimal number found scanning forward, cut to 32 bits; 0 when there is none.
int32_t scanNumber(const std::string& text)
{
    int32_t value = 0;
    return ConstString(text.c_str()).scanInt32(value, 0, true) ? value : 0;
}

// Looks the name up in the definitions section of the enclosing skin. An element outside a skin, a
// skin without that section and an unknown name all give 0.
int32_t definitionValue(const FViewNode& context, const char* name)
{
    FTagNode* root = context.findAncestorOfKind(kTagSkin);
    if (!root)
        return 0;
    FTagNode* definitions = static_cast<FSkinNode*>(root)->getSection(kTagDefinitions);
    FTagNode* define = definitions ? definitions->findChild(name, kTagDefine, false) : nullptr;
    return define ? static_cast<FDefineNode*>(define)->getValue() : 0;
}

// A negative index means the name is no scheme size. The metric comes from the default scheme, and
// 0 stands in when the name or the scheme is absent.
int32_t schemeMetric(const char* name)
{
    const int32_t index = UScheme::sizeIndexOf(name);
    UScheme* scheme = index >= 0 ? UDelegatingScheme::getDefaultScheme() : nullptr;
    return scheme ? scheme->getMetric(index) : 0;
}

// The value of one token; false when a view it names cannot be resolved.
bool tokenValue(const FViewNode& context, const std::string& token, int32_t depth, int32_t& value)
{
    value = 0;
    // Only an ASCII letter starts a name; a token beginning with anything else is read as a
    // number. The token must not be empty.
    if (!isLetter(token[0])) {
        value = scanNumber(token);
        return true;
    }
    const size_t dot = token.find('.');
    if (dot == std::string::npos) {
        value = context.getGeometryValue(token.c_str());
        return true;
    }
    // The first dot splits the token, so the member may contain further dots. The prefixes scheme
    // and def are tested before view names, so a view called either cannot be reached this way.
    const std::string prefix = token.substr(0, dot);
    const std::string member = token.substr(dot + 1);
    if (prefix == "scheme") {
        value = schemeMetric(member.c_str());
        return true;
    }
    if (prefix == "def") {
        value = definitionValue(context, member.c_str());
        return true;
    }
    const FViewNode* templateNode = context.getTemplateNode();
    FTagNode* found = templateNode ? templateNode->findViewByName(prefix.c_str()) : nullptr;
    if (!found)
        return true;
    FViewNode* view = static_cast<FViewNode*>(found);
    // The element may name itself. Its geometry is read as it stands, because resolving it here
    // would start the same evaluation again.
    if (view == &context) {
        value = context.getGeometryValue(member.c_str());
        return true;
    }
    if (!view->resolveSize(depth + 1))
        return false;
    value = view->getGeometryValue(member.c_str());
    return true;
}

// The caller's operator chain has no precedence, and division by zero leaves the left value as it
// is. The 64-bit step also covers -2147483648 / -1, whose true result does not fit in 32 bits.
int32_t apply(int32_t v, char op, int32_t t)
{
    // Wrapping arithmetic in 32 bits: overflow in a skin text must not be undefined.
    const int64_t a = v;
    const int64_t b = t;
    switch (op) {
    case '+':
        return int32_t(uint32_t(uint64_t(a + b)));
    case '-':
        return int32_t(uint32_t(uint64_t(a - b)));
    case '*':
        return int32_t(uint32_t(uint64_t(a) * uint64_t(b)));
    case '/':
        if (t == 0)
            return v;
        return int32_t(uint32_t(uint64_t(a / b)));
    default:
        return v;
    }
}

// The value of one part; false when a named view cannot be resolved.
bool partValue(const FViewNode& context, const std::string& part, int32_t depth, int32_t& value)
{
    value = 0;
    // A part with a leading minus is taken as one number, so operators and names after it are not
    // evaluated: "-5+3" gives -5.
    if (part[0] == '-') {
        value = scanNumber(part);
        return true;
    }
    // Works strictly left to right from 0: "2+3*4" becomes 2, then 5, then 20. The operator right
    // after a token applies to the next token, and further operators in a row are skipped, so
    // "4*-2" gives 8.
    char pending = '+';
    size_t position = 0;
    for (;;) {
        while (position < part.size() && isOperator(part[position]))
            ++position;
        size_t end = position;
        while (end < part.size() && !isOperator(part[end]))
            ++end;
        const char ender = end < part.size() ? part[end] : 0;
        const std::string token = trimmed(part.substr(position, end - position));
        position = end;
        // An empty token, as between the operators of "4 * - 2" or after a trailing one, changes
        // neither the value nor the pending operator.
        if (!token.empty()) {
            int32_t t = 0;
            if (!tokenValue(context, token, depth, t))
                return false;
            value = apply(value, pending, t);
            pending = ender;
        }
        if (ender == 0)
            return true;
    }
}

} // namespace

bool evaluateViewExpression(const FViewNode& context, const char* text, Rect& rect, int32_t depth)
{
    if (!text || !*text || depth > kMaxDepth)
        return false;
    try {
        std::vector<std::string> parts;
        const std::string all(text);
        size_t start = 0;
        for (;;) {
            const size_t comma = all.find(',', start);
            std::string part = trimmed(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            // Empty parts are skipped and do not hold a place: "10,,20" gives x = 10 and y = 20.
            // Parts after the fourth are ignored.
            if (!part.empty() && parts.size() < 4)
                parts.push_back(std::move(part));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        // Parts that are not given stay 0, so "10,20" yields an empty rectangle at (10, 20).
        int32_t values[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!partValue(context, parts[i], depth, values[i]))
                return false;
        }
        // Written only after every part succeeded, which keeps the caller's rectangle intact on
        // failure. "10,20,100,50" gives (10, 20, 110, 70), and the far edges wrap like any other
        // sum.
        rect = Rect(values[0], values[1], apply(values[0], '+', values[2]), apply(values[1], '+', values[3]));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace vorn
