// Infix expressions over values: the node classes, the parser of 8-bit expression texts, and
// their CmVariant forms with the match ("=~") and concatenation (".") operators.
#pragma once

#include "base/fstring.h"
#include "collect/cmvariant.h"

#include <cstdint>

namespace vorn {

template <class Value>
class FDataNode;
template <class Value>
class FOperationNode;

// Operation codes; 0 is an unknown operator, whose node evaluates to nothing.
enum ExpressionOperation : int32_t
{
    kOperationNone = 0,
    kOperationAdd = 1,
    kOperationSubtract = 2,
    kOperationMultiply = 3,
    kOperationDivide = 4,
    kOperationGreater = 5,
    kOperationLess = 6,
    kOperationEqual = 7,
    kOperationNotEqual = 8,
    kOperationAnd = 9,
    kOperationOr = 10,
    kOperationMatch = 11,
    kOperationConcatenate = 12,
};

template <class Value>
class FExpressionVisitor
{
public:
    virtual ~FExpressionVisitor() = default;
    virtual void visitDataNode(FDataNode<Value>& node) = 0;
    virtual void visitOperationNode(FOperationNode<Value>& node) = 0;
};

// A node of an expression tree. A node owns its children and deletes them with itself.
// Evaluation does not change the tree; a tree is used by one thread at a time.
template <class Value>
class FExpressionNode
{
public:
    FExpressionNode() = default;
    FExpressionNode(const FExpressionNode&) = delete;
    FExpressionNode& operator=(const FExpressionNode&) = delete;
    virtual ~FExpressionNode() = default;

    // The context is handed unchanged to every node below.
    virtual Value evaluate(void* context) const = 0;
    virtual void toString(String& out) const = 0;
    // A new copy of the node and everything below it, owned by the caller.
    virtual FExpressionNode* clone() const = 0;
    virtual void accept(FExpressionVisitor<Value>& visitor) = 0;
    virtual FExpressionNode* getLeft() const { return nullptr; }
    virtual FExpressionNode* getRight() const { return nullptr; }
};

// A binary operation of the codes 1 to 10: arithmetic on the numeric values, comparisons and
// logic giving the integer 1 or 0. A node with code 0 or a missing child gives the integer 0.
// Both children are always evaluated, the right one first.
template <class Value>
class FOperationNode : public FExpressionNode<Value>
{
public:
    explicit FOperationNode(int32_t operation) : operation_(operation) {}
    ~FOperationNode() override;

    Value evaluate(void* context) const override;
    // Replaces out with the symbol of the codes 1 to 10, the empty text for any other.
    void toString(String& out) const override;
    FExpressionNode<Value>* clone() const override;
    void accept(FExpressionVisitor<Value>& visitor) override { visitor.visitOperationNode(*this); }
    FExpressionNode<Value>* getLeft() const override { return left_; }
    FExpressionNode<Value>* getRight() const override { return right_; }

    int32_t getOperation() const { return operation_; }
    // The node takes the child; a child held before is deleted.
    void setLeft(FExpressionNode<Value>* node);
    void setRight(FExpressionNode<Value>* node);

protected:
    // Gives the copy clones of this node's children.
    void copyChildrenTo(FOperationNode& copy) const;

private:
    int32_t operation_;
    FExpressionNode<Value>* left_ = nullptr;
    FExpressionNode<Value>* right_ = nullptr;
};

// A literal value; evaluation answers a deep copy of it.
template <class Value>
class FDataNode : public FExpressionNode<Value>
{
public:
    // Keeps a deep copy of the value (a literal text becomes an owned copy).
    explicit FDataNode(const Value& value) { value_.assign(value); }

    Value evaluate(void* context) const override;
    // The value's text; out unchanged when the value has none.
    void toString(String& out) const override { value_.toString(out); }
    FExpressionNode<Value>* clone() const override { return new FDataNode(value_); }
    void accept(FExpressionVisitor<Value>& visitor) override { visitor.visitDataNode(*this); }

    const Value& getValue() const { return value_; }

private:
    Value value_;
};

// Parses an 8-bit expression text into a tree. Operators combine strictly from left to right
// and brackets group; a token is a run of characters of one class (operand characters,
// operator characters), and a double-quoted text is one operand. Holds no state between calls.
template <class Value>
class FExpressionParser
{
public:
    // The deepest bracket nesting and the deepest tree a parse accepts.
    static constexpr int32_t kMaxDepth = 256;

    virtual ~FExpressionParser() = default;

    // The root of the tree, owned by the caller, or null for a text without operands. The
    // cursor is left just behind the character that ended the parse (the terminating zero or
    // the closing bracket). A text nested or chained deeper than kMaxDepth gives null and
    // leaves the cursor unchanged.
    virtual FExpressionNode<Value>* parse(const char*& cursor);
    // The code of the operator token (exact match), 0 for an unknown token.
    virtual int32_t lookupOperator(const char* token) const;
    // A new operand node for the token; this parser makes a data node holding it as 8-bit text.
    virtual FExpressionNode<Value>* createDataNode(const char* token);
    // A new operation node with the code and no children.
    virtual FOperationNode<Value>* createOperationNode(int32_t code);

private:
    enum class Stop
    {
        kEndOfText,
        kClosingBracket,
    };

    FExpressionNode<Value>* parseLevel(const char*& cursor, int32_t nesting, int32_t& depth, Stop& stop,
                                       bool& failed);
};

// The operation node of CmVariantExprParser: adds "=~" (the integer 1 when the left text
// matches the wildcard pattern of the right text, ignoring case; texts of either width count,
// any other value is the empty text) and "." (the two text forms joined into an owned 16-bit
// text). A node with code 0 or a missing child gives the empty variant.
class CmVariantOperationNode : public FOperationNode<CmVariant>
{
public:
    explicit CmVariantOperationNode(int32_t operation) : FOperationNode<CmVariant>(operation) {}
    // Each value is wrapped in a new data node.
    CmVariantOperationNode(const CmVariant& left, int32_t operation, const CmVariant& right);

    CmVariant evaluate(void* context) const override;
    FExpressionNode<CmVariant>* clone() const override;
};

// The parser of CmVariant expressions with the twelve operators.
class CmVariantExprParser : public FExpressionParser<CmVariant>
{
public:
    int32_t lookupOperator(const char* token) const override;
    FOperationNode<CmVariant>* createOperationNode(int32_t code) override;
};

extern template class FOperationNode<CmVariant>;
extern template class FDataNode<CmVariant>;
extern template class FExpressionParser<CmVariant>;

} // namespace vorn
