// The expression nodes, the expression parser and their CmVariant forms.
#include "collect/variantexpression.h"

#include "collect/wildcard.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vorn {

namespace {

// Turns 8-bit infix texts into trees of operation and data nodes and evaluates those trees to
// values. A parse walks the text once per bracket level, cuts it into tokens by character class,
// and lets a token's position decide whether it becomes an operand or an operator. The virtual
// lookup and factory methods let the CmVariant parser reuse that walk while adding two operators
// and its own node type. Evaluation then recurses from the root, and the CmVariant node handles
// its extra operators before handing the arithmetic, comparison and logic codes to the base node.
constexpr const char* kOperatorSymbols[] = {"+", "-", "*", "/", ">", "<", "==", "!=", "&&", "||", "=~", "."};
// The table's order is tied to the operation codes: the symbol at index i has code i + 1. The base
// parser searches only the first ten entries, so "=~" and "." are unknown operators to it.
constexpr int32_t kBaseOperatorCount = 10;
constexpr int32_t kVariantOperatorCount = 12;

// Character classes outside quotes.
enum CharClass : int32_t
{
    kOperand = 0,
    kOperatorChar = 1,
    kOpening = 2,
    kClosing = 3,
    kBlank = 4,
};

int32_t classOf(char c)
{
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
        return kBlank;
    if (c == '(' || c == '[' || c == '{')
        return kOpening;
    if (c == ')' || c == ']' || c == '}')
        return kClosing;
    // The terminating zero counts as an operator character, so an operand that runs up to the end
    // of the text still sees a class change and is finished. The dot is not in this list: "1.5"
    // stays one operand, and concatenation needs blanks around its dot, as in "a . b".
    if (c == 0 || std::strchr("+-*/&|=<>!~", c))
        return kOperatorChar;
    return kOperand;
}

// Compares the whole token, so "/" at index 3 gives 4, kOperationDivide, while a run such as "*-"
// matches nothing and gives 0. An unknown operator does not stop the parse; it becomes a node with
// code 0.
int32_t findOperator(const char* token, int32_t first, int32_t count)
{
    if (!token)
        return kOperationNone;
    for (int32_t i = first; i < count; ++i) {
        if (std::strcmp(token, kOperatorSymbols[i]) == 0)
            return i + 1;
    }
    return kOperationNone;
}

// The operations 1 to 10 on two values; any other code gives the integer 0.
template <class Value>
Value applyOperation(int32_t code, const Value& left, const Value& right)
{
    switch (code) {
    case kOperationAdd:
        return Value::add(left, right);
    case kOperationSubtract:
        return Value::subtract(left, right);
    case kOperationMultiply:
        return Value::multiply(left, right);
    case kOperationDivide:
        return Value::divide(left, right);
    case kOperationGreater:
        return Value::greater(left, right);
    case kOperationLess:
        return Value::less(left, right);
    case kOperationEqual:
        return Value(int32_t(left.equals(right) ? 1 : 0));
    case kOperationNotEqual:
        return Value(int32_t(left.equals(right) ? 0 : 1));
    case kOperationAnd:
        return Value::logicalAnd(left, right);
    case kOperationOr:
        return Value::logicalOr(left, right);
    default:
        return Value(int32_t(0));
    }
}

// The text of a value as the match operator sees it: texts of either width, widened; any
// other value is the empty text.
String matchTextOf(const CmVariant& value)
{
    String text(u"");
    if (value.getKind() == CmVariant::kString16 || value.getKind() == CmVariant::kString8)
        value.toString(text);
    // Callers read the result through text16(), so an 8-bit text has to be widened first.
    text.toWideString();
    return text;
}

} // namespace

template <class Value>
FOperationNode<Value>::~FOperationNode()
{
    delete left_;
    delete right_;
}

template <class Value>
Value FOperationNode<Value>::evaluate(void* context) const
{
    if (operation_ == kOperationNone || !left_ || !right_)
        return Value(int32_t(0));
    const Value right = right_->evaluate(context);
    const Value left = left_->evaluate(context);
    return applyOperation(operation_, left, right);
}

template <class Value>
void FOperationNode<Value>::toString(String& out) const
{
    // The bound keeps the index inside the base symbols; codes 11 and 12 give the empty text, also
    // for CmVariantOperationNode, which inherits this method.
    out.assign8(operation_ >= 1 && operation_ <= kBaseOperatorCount ? kOperatorSymbols[operation_ - 1] : "");
}

template <class Value>
FExpressionNode<Value>* FOperationNode<Value>::clone() const
{
    auto* copy = new FOperationNode(operation_);
    copyChildrenTo(*copy);
    return copy;
}

template <class Value>
void FOperationNode<Value>::setLeft(FExpressionNode<Value>* node)
{
    // Setting the child already held must do nothing, since deleting it first would leave a
    // dangling pointer. Passing null deletes the held child and empties the slot.
    if (node != left_) {
        delete left_;
        left_ = node;
    }
}

template <class Value>
void FOperationNode<Value>::setRight(FExpressionNode<Value>* node)
{
    if (node != right_) {
        delete right_;
        right_ = node;
    }
}

template <class Value>
void FOperationNode<Value>::copyChildrenTo(FOperationNode& copy) const
{
    copy.setLeft(left_ ? left_->clone() : nullptr);
    copy.setRight(right_ ? right_->clone() : nullptr);
}

template <class Value>
Value FDataNode<Value>::evaluate(void* context) const
{
    Value copy;
    copy.assign(value_);
    return copy;
}

template <class Value>
FExpressionNode<Value>* FExpressionParser<Value>::parse(const char*& cursor)
{
    if (!cursor)
        return nullptr;
    const char* start = cursor;
    int32_t depth = 0;
    Stop stop = Stop::kEndOfText;
    bool failed = false;
    FExpressionNode<Value>* root = parseLevel(cursor, 0, depth, stop, failed);
    // The failing level has already deleted its partial tree, so only the cursor needs restoring.
    // The stop reason matters only to nested levels; here a closing bracket simply ends the parse
    // like the end of the text.
    if (failed) {
        cursor = start;
        return nullptr;
    }
    return root;
}

template <class Value>
int32_t FExpressionParser<Value>::lookupOperator(const char* token) const
{
    return findOperator(token, 0, kBaseOperatorCount);
}

template <class Value>
FExpressionNode<Value>* FExpressionParser<Value>::createDataNode(const char* token)
{
    // The token points into the parser's reused buffer, which is cleared right after this call.
    // The node's deep copy is what keeps the text valid.
    return new FDataNode<Value>(Value(token));
}

template <class Value>
FOperationNode<Value>* FExpressionParser<Value>::createOperationNode(int32_t code)
{
    return new FOperationNode<Value>(code);
}

// One bracket level. The tree so far is either "left" alone or the pending operation, which
// then owns the earlier tree as its left child and waits for its right operand. The depths
// follow the trees so that no tree deeper than kMaxDepth is built: evaluating, copying and
// deleting a tree recurse through it.
template <class Value>
FExpressionNode<Value>* FExpressionParser<Value>::parseLevel(const char*& cursor, int32_t nesting, int32_t& depth,
                                                             Stop& stop, bool& failed)
{
    using Node = FExpressionNode<Value>;
    std::string token;
    int32_t previousClass = kBlank;
    char previousChar = 0;
    bool inQuotes = false;
    // At most one of left and pending is set at a time. In "a + b * c", a has depth 1, "+" makes
    // 2, b keeps 2 and "*" makes 3, giving (a + b) * c with depth 3.
    Node* left = nullptr;
    int32_t leftDepth = 0;
    FOperationNode<Value>* pending = nullptr;
    int32_t pendingDepth = 0;

    auto fail = [&]() -> Node* {
        delete left;
        delete pending;
        failed = true;
        return nullptr;
    };
    // A finished operand: the tree when there is none, else the pending operation's right
    // operand; with a tree and nothing pending it is dropped.
    auto attach = [&](Node* node, int32_t nodeDepth) {
        if (!left && !pending) {
            left = node;
            leftDepth = node ? nodeDepth : 0;
        } else if (pending) {
            pending->setRight(node);
            // The new depth is the larger of the two sides: in "a - (b + c)" the pending depth is
            // 2 and the bracket's is 2, so the result is max(2, 2 + 1) = 3.
            leftDepth = std::max(pendingDepth, nodeDepth + 1);
            left = pending;
            pending = nullptr;
        } else {
            delete node;
        }
    };
    auto endToken = [&]() {
        // With no tree yet, or with an operation waiting, the token is an operand whatever its
        // characters are; after a complete tree it is an operator. If the factory returns null for
        // an operator, the token is dropped and the tree stays as it was.
        if (pending || (!left && !pending)) {
            attach(createDataNode(token.c_str()), 1);
        } else if (FOperationNode<Value>* operation = createOperationNode(lookupOperator(token.c_str()))) {
            operation->setLeft(left);
            left = nullptr;
            pending = operation;
            pendingDepth = leftDepth + 1;
        }
        token.clear();
    };

    for (;;) {
        char c = *cursor++;
        int32_t charClass = inQuotes ? kOperand : classOf(c);
        if (charClass == kOpening) {
            // Limits the recursion of this method itself, which the tree depth alone would not do:
            // brackets without operands build no nodes.
            if (nesting >= kMaxDepth)
                return fail();
            int32_t subDepth = 0;
            Stop subStop = Stop::kEndOfText;
            Node* sub = parseLevel(cursor, nesting + 1, subDepth, subStop, failed);
            if (failed)
                return fail();
            if (sub)
                attach(sub, subDepth);
            if (leftDepth > kMaxDepth)
                return fail();
            // The nested level has already consumed the terminating zero, so reading on would run
            // past the text. A bracket left open is therefore accepted as closed at the end.
            if (subStop == Stop::kEndOfText) {
                stop = Stop::kEndOfText;
                break;
            }
            // The character behind the bracketed part is looked at as a blank without being
            // read; the next round reads it with its own class.
            c = *cursor;
            charClass = kBlank;
            if (c == 0) {
                // Steps over the zero so that the cursor ends just behind it, as it does when the
                // loop reads the zero itself.
                ++cursor;
                stop = Stop::kEndOfText;
                break;
            }
        } else if (charClass != previousClass && !token.empty()) {
            endToken();
            // Each further operator in a chain adds a level to the tree, so long texts without
            // brackets must be checked here too.
            if (leftDepth > kMaxDepth || pendingDepth > kMaxDepth)
                return fail();
        }
        // Tests the character and not only its class, because inside quotes the zero is classed as
        // an operand and would otherwise not end the loop.
        if (c == 0 || charClass == kClosing) {
            stop = c == 0 ? Stop::kEndOfText : Stop::kClosingBracket;
            break;
        }
        if (charClass != kBlank) {
            // Quotes only switch the mode and are not stored. A quote behind a backslash is stored
            // as text, together with the backslash.
            if (c == '"' && previousChar != '\\')
                inQuotes = !inQuotes;
            else
                token.push_back(c);
        }
        previousClass = charClass;
        previousChar = c;
    }

    // An operation still waiting for its right operand is returned with a null right child, which
    // evaluation handles as a missing child.
    if (pending) {
        depth = pendingDepth;
        return pending;
    }
    depth = leftDepth;
    return left;
}

// The template bodies are in this source and the header declares these instantiations extern, so
// another value type needs its own instantiation here.
template class FOperationNode<CmVariant>;
template class FDataNode<CmVariant>;
template class FExpressionParser<CmVariant>;

CmVariantOperationNode::CmVariantOperationNode(const CmVariant& left, int32_t operation, const CmVariant& right)
    : FOperationNode<CmVariant>(operation)
{
    setLeft(new FDataNode<CmVariant>(left));
    setRight(new FDataNode<CmVariant>(right));
}

CmVariant CmVariantOperationNode::evaluate(void* context) const
{
    FExpressionNode<CmVariant>* left = getLeft();
    FExpressionNode<CmVariant>* right = getRight();
    if (getOperation() == kOperationNone || !left || !right)
        return CmVariant();
    // For example, "Track 1" =~ "tr*" gives 1, as case is ignored. The expression's destructor is
    // protected, so it is created on the heap and held by an IPtr.
    if (getOperation() == kOperationMatch) {
        const String pattern = matchTextOf(right->evaluate(context));
        IPtr<CmRegularExpression> expression =
            IPtr<CmRegularExpression>::adopt(new CmRegularExpression(pattern.text16(), false));
        const String text = matchTextOf(left->evaluate(context));
        return CmVariant(int32_t(expression->match(text.text16()) ? 1 : 0));
    }
    if (getOperation() == kOperationConcatenate) {
        String joined;
        // Unlike the other operators, concatenation evaluates the left child first, which matters
        // if evaluating a node has effects on the context.
        left->evaluate(context).toString(joined);
        String rightText;
        right->evaluate(context).toString(rightText);
        joined.append(rightText);
        CmVariant result;
        // The joined text is a local, so the variant needs its own copy to outlive this call.
        result.setString16(joined.text16(), true);
        return result;
    }
    return FOperationNode<CmVariant>::evaluate(context);
}

FExpressionNode<CmVariant>* CmVariantOperationNode::clone() const
{
    // The base clone would create a plain FOperationNode, which gives the integer 0 for the match
    // and concatenation codes.
    auto* copy = new CmVariantOperationNode(getOperation());
    copyChildrenTo(*copy);
    return copy;
}

int32_t CmVariantExprParser::lookupOperator(const char* token) const
{
    return findOperator(token, 0, kVariantOperatorCount);
}

FOperationNode<CmVariant>* CmVariantExprParser::createOperationNode(int32_t code)
{
    return new CmVariantOperationNode(code);
}

} // namespace vorn
