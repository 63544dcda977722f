// Tests of the expression parser and evaluator over CmVariant: left-to-right operators,
// brackets, quotes, the match and concatenation operators, malformed and hostile texts, and
// derived parsers with their own operand nodes.
#include "collect/variantexpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace vorn {
namespace {

using Node = FExpressionNode<CmVariant>;

// parse moves the pointer it is given, so a local cursor is passed and the caller's text pointer
// stays put. The returned tree belongs to the caller, hence the unique_ptr.
std::unique_ptr<Node> parseWith(FExpressionParser<CmVariant>& parser, const char* text)
{
    const char* cursor = text;
    return std::unique_ptr<Node>(parser.parse(cursor));
}

// What an expression evaluates to: its type word and its number or text.
struct Expected
{
    const char* text;
    uint16_t type;
    // A NaN here asks for a NaN result; the field is not read when words is set.
    double number;
    const char16_t* words = nullptr;
};

void expectValue(const CmVariant& value, const Expected& e)
{
    EXPECT_EQ(value.getType(), e.type) << e.text;
    // Text rows come first because their number is only a filler 0.
    if (e.words) {
        String out;
        ASSERT_TRUE(value.toString(out)) << e.text;
        EXPECT_EQ(out.compare(ConstString(e.words)), 0) << e.text;
    } else if (std::isnan(e.number)) {
        // NaN equals nothing, itself included, so the equality check below could not be used for
        // it.
        EXPECT_TRUE(std::isnan(value.toDouble())) << e.text;
    } else {
        EXPECT_DOUBLE_EQ(value.toDouble(), e.number) << e.text;
    }
}

// getType() reports the owner flag together with the string kind, so both bits are expected. Plain
// operands come out as 8-bit text, results of the "." operator as 16-bit text.
constexpr uint16_t kOwned8 = CmVariant::kString8 | CmVariant::kOwner;
constexpr uint16_t kOwned16 = CmVariant::kString16 | CmVariant::kOwner;

TEST(FExpressionParser, EvaluatesTheTable)
{
    // Operators have no precedence: "1 + 2 * 3" is (1 + 2) * 3 = 9, and only brackets give 7.
    // Kinds of bracket may be mixed. Arithmetic yields doubles, comparisons and logic yield
    // integers, and division by zero yields 0. The blank after a last operator matters: "1 +" is
    // the text "1", while "1 + " is an addition without its right operand, which gives integer 0.
    const Expected cases[] = {
        {"1 + 2 * 3", CmVariant::kDouble, 9},
        {"1 + (2 * 3)", CmVariant::kDouble, 7},
        {"1+2*3", CmVariant::kDouble, 9},
        {"[1 + 2} * 3", CmVariant::kDouble, 9},
        {"((1)) + 2", CmVariant::kDouble, 3},
        {"10 - 4 - 3", CmVariant::kDouble, 3},
        {"7 / 2", CmVariant::kDouble, 3.5},
        {"2 / 0", CmVariant::kDouble, 0},
        {"3 > 2", CmVariant::kInteger, 1},
        {"2 < 3", CmVariant::kInteger, 1},
        {"3 > 2 && 0", CmVariant::kInteger, 0},
        {"0 || 2", CmVariant::kInteger, 1},
        {"abc == abc", CmVariant::kInteger, 1},
        {"abc != abd", CmVariant::kInteger, 1},
        {"abc == ABC", CmVariant::kInteger, 0},
        {"1 == 1 == 1", CmVariant::kInteger, 1},
        {"2.5 * 2", CmVariant::kDouble, 5},
        {"x", kOwned8, 0, u"x"},
        {"\"a b\"", kOwned8, 0, u"a b"},
        {"\"a\\\"b\"", kOwned8, 0, u"a\\\"b"},
        {"\"((+))\"", kOwned8, 0, u"((+))"},
        {"a+(b)", kOwned8, 0, u"a"},
        {"a + (b)", CmVariant::kDouble, 0},
        {"1 +", kOwned8, 0, u"1"},
        {"1 + ", CmVariant::kInteger, 0},
        {"(1", kOwned8, 0, u"1"},
        {"1 +- 2", CmVariant::kInteger, 0},
        {"a . b", CmVariant::kInteger, 0}, // "." is unknown to the base parser
        {"99999999999999999999 && 1", CmVariant::kInteger, 1},
        {"1e999 * 0", CmVariant::kDouble, std::nan("")},
    };
    FExpressionParser<CmVariant> parser;
    for (const Expected& e : cases) {
        std::unique_ptr<Node> tree = parseWith(parser, e.text);
        ASSERT_NE(tree, nullptr) << e.text;
        // These operands are constants, so no evaluation context is needed.
        expectValue(tree->evaluate(nullptr), e);
    }
}

TEST(FExpressionParser, UnknownDotLeavesTheOperationWithoutItsRightOperand)
{
    // With the base parser "a . b" is "a", the unknown operator ".", and "b" as its right
    // operand, so the node's code is 0.
    FExpressionParser<CmVariant> parser;
    std::unique_ptr<Node> tree = parseWith(parser, "a . b");
    // The cast separates an operation at the root from a lone operand, which would also be a
    // non-null tree.
    auto* operation = dynamic_cast<FOperationNode<CmVariant>*>(tree.get());
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->getOperation(), kOperationNone);
    EXPECT_EQ(tree->evaluate(nullptr).getType(), CmVariant::kInteger);
}

TEST(CmVariantExprParser, EvaluatesMatchAndConcatenation)
{
    // "1 . 2 + 1" first joins "1" and "2" to "12" and then adds 1, giving 13. In a match the text
    // stands left and the pattern right, and case is ignored. An operation lacking an operand
    // gives an empty variant here, where the base parser gives integer 0.
    const Expected cases[] = {
        {"ab . cd", kOwned16, 0, u"abcd"},
        {"\"a b\" . 1", kOwned16, 0, u"a b1"},
        {"1 . 2 + 1", CmVariant::kDouble, 13},
        {"ABC =~ a?c", CmVariant::kInteger, 1},
        {"take1.wav =~ \"*.WAV\"", CmVariant::kInteger, 1},
        {"take1.mp3 =~ \"*.wav\"", CmVariant::kInteger, 0},
        {"abc =~ \"x*\"", CmVariant::kInteger, 0},
        {"1 + 2 * 3", CmVariant::kDouble, 9},
        {"1 + ", CmVariant::kEmpty, 0},
        {"1 +- 2", CmVariant::kEmpty, 0},
    };
    CmVariantExprParser parser;
    for (const Expected& e : cases) {
        std::unique_ptr<Node> tree = parseWith(parser, e.text);
        ASSERT_NE(tree, nullptr) << e.text;
        expectValue(tree->evaluate(nullptr), e);
    }
}

TEST(CmVariantExprParser, MatchCountsNumbersAsTheEmptyText)
{
    // The left operand 5 counts as empty text, which the empty pattern matches. Read as the text
    // "5" it would not match.
    CmVariantOperationNode numberPattern(CmVariant(int32_t(5)), kOperationMatch, CmVariant(u""));
    EXPECT_EQ(numberPattern.evaluate(nullptr).getInt(), 1);
    CmVariantOperationNode wide(CmVariant(u"Mix.WAV"), kOperationMatch, CmVariant(u"*.wav"));
    EXPECT_EQ(wide.evaluate(nullptr).getInt(), 1);
    CmVariantOperationNode missing(kOperationMatch);
    EXPECT_EQ(missing.evaluate(nullptr).getType(), CmVariant::kEmpty);
}

TEST(FExpressionParser, TextsWithoutOperandsGiveNoTree)
{
    // Empty quotes count as no operand, just like lone operators, stray closing brackets and
    // quotes left open.
    const char* texts[] = {"", "   ", "\t\n", "+", "&&", ")", ")))", "\"", "\"unterminated", "\"\"", "()"};
    CmVariantExprParser parser;
    for (const char* text : texts)
        EXPECT_EQ(parseWith(parser, text), nullptr) << text;
    // parse takes the cursor by reference, so the null pointer needs a variable of its own.
    const char* null = nullptr;
    EXPECT_EQ(parser.parse(null), nullptr);
}

TEST(FExpressionParser, CursorStopsBehindTheCharacterThatEndedTheParse)
{
    CmVariantExprParser parser;
    const char* text = "1 + 2) * 3";
    const char* cursor = text;
    std::unique_ptr<Node> tree(parser.parse(cursor));
    ASSERT_NE(tree, nullptr);
    // The unmatched ")" is at index 5 and ends the parse; the cursor stands behind it at 6, and "
    // * 3" is left unread, so the value is 1 + 2.
    EXPECT_EQ(cursor, text + 6);
    EXPECT_DOUBLE_EQ(tree->evaluate(nullptr).toDouble(), 3);

    const char* whole = "4 * 2";
    cursor = whole;
    tree.reset(parser.parse(cursor));
    // Here the terminating zero at index 5 ends the parse, so the cursor lies one past it and must
    // not be read through.
    EXPECT_EQ(cursor, whole + 6);

    const char* bracketed = "(4)";
    cursor = bracketed;
    tree.reset(parser.parse(cursor));
    // The ")" closes an open bracket and does not end the parse; the zero at index 3 does.
    EXPECT_EQ(cursor, bracketed + 4);
}

TEST(FExpressionParser, DeepNestingAndLongChainsFailCleanly)
{
    const int32_t limit = FExpressionParser<CmVariant>::kMaxDepth;
    struct Case
    {
        std::string text;
        bool parses;
        double value;
    };
    // Exactly limit brackets still parse and one more is refused. The rows with 100000 brackets
    // check that the limit stops the parser before its stack runs out. The last row never closes
    // its brackets, which is accepted within the limit.
    const Case cases[] = {
        {std::string(size_t(limit), '(') + "1" + std::string(size_t(limit), ')'), true, 1},
        {std::string(size_t(limit) + 1, '(') + "1" + std::string(size_t(limit) + 1, ')'), false, 0},
        {std::string(100000, '('), false, 0},
        {std::string(100000, '[') + "1", false, 0},
        {"(((((((((((((((((((((((((((((1", true, 1},
    };
    CmVariantExprParser parser;
    for (const Case& c : cases) {
        const char* cursor = c.text.c_str();
        std::unique_ptr<Node> tree(parser.parse(cursor));
        // The length is printed instead of the text, which can be 100000 characters long.
        EXPECT_EQ(tree != nullptr, c.parses) << c.text.size();
        // A refused text leaves the cursor where it started, so a caller can tell that nothing was
        // consumed.
        if (tree)
            EXPECT_DOUBLE_EQ(tree->evaluate(nullptr).toDouble(), c.value);
        else
            EXPECT_EQ(cursor, c.text.c_str());
    }

    // Each further operator puts the tree so far under a new left branch, so a flat chain also
    // grows in depth. The loop adds limit - 1 terms: a limit of 4 would give "0 + 1 + 1 + 1" with
    // value 3.
    std::string chain = "0";
    for (int32_t i = 1; i < limit; ++i)
        chain += " + 1";
    std::unique_ptr<Node> tree = parseWith(parser, chain.c_str());
    ASSERT_NE(tree, nullptr);
    EXPECT_DOUBLE_EQ(tree->evaluate(nullptr).toDouble(), limit - 1);

    // Two more terms go past the limit; the text with just one more is not tested.
    std::string tooLong = chain + " + 1 + 1";
    EXPECT_EQ(parseWith(parser, tooLong.c_str()), nullptr);

    // Chains built through right operands in brackets count as well.
    std::string rightDeep;
    // As many brackets alone would parse, as the first case above shows, so the refusal comes from
    // the additions nested with them.
    for (int32_t i = 0; i < limit; ++i)
        rightDeep += "1 + (";
    rightDeep += "1" + std::string(size_t(limit), ')');
    EXPECT_EQ(parseWith(parser, rightDeep.c_str()), nullptr);
}

TEST(FExpressionNode, CloneToStringAndVisitor)
{
    CmVariantExprParser parser;
    std::unique_ptr<Node> tree = parseWith(parser, "(a . b) . (1 + 2)");
    ASSERT_NE(tree, nullptr);
    std::unique_ptr<Node> copy(tree->clone());
    String text;
    ASSERT_TRUE(copy->evaluate(nullptr).toString(text));
    // The sum 3 is a double and turns into text with two decimals when it is joined to "ab".
    EXPECT_EQ(text.compare(ConstString(u"ab3.00")), 0);

    String symbol;
    copy->getRight()->toString(symbol);
    EXPECT_EQ(symbol.compare(ConstString("+")), 0);
    copy->getLeft()->getLeft()->toString(symbol);
    EXPECT_EQ(symbol.compare(ConstString("a")), 0);
    // The base's symbol table holds the first ten operators only.
    copy->toString(symbol);
    // symbol still held "a" from the check before, so the call must also clear it.
    EXPECT_TRUE(symbol.isEmpty());

    struct Counter : FExpressionVisitor<CmVariant>
    {
        void visitDataNode(FDataNode<CmVariant>& node) override
        {
            ++data;
            node.getValue().toString(texts);
        }
        // accept() calls back for one node only, so the visitor itself walks down. Either child
        // may be missing, hence the checks. The tree has two "." and one "+" as operations, and a,
        // b, 1 and 2 as data.
        void visitOperationNode(FOperationNode<CmVariant>& node) override
        {
            ++operations;
            if (node.getLeft())
                node.getLeft()->accept(*this);
            if (node.getRight())
                node.getRight()->accept(*this);
        }
        int32_t data = 0;
        int32_t operations = 0;
        String texts;
    } counter;
    copy->accept(counter);
    EXPECT_EQ(counter.operations, 3);
    EXPECT_EQ(counter.data, 4);
}

TEST(FOperationNode, SettingAChildReplacesTheOldOne)
{
    FOperationNode<CmVariant> node(kOperationAdd);
    EXPECT_EQ(node.evaluate(nullptr).getType(), CmVariant::kInteger);
    node.setLeft(new FDataNode<CmVariant>(CmVariant(int32_t(1))));
    node.setRight(new FDataNode<CmVariant>(CmVariant(int32_t(5))));
    // This replaces the 5, so the sum is 1 + 2 = 3. Children are passed as raw pointers that the
    // test never deletes; the operation owns them.
    node.setRight(new FDataNode<CmVariant>(CmVariant(int32_t(2))));
    EXPECT_DOUBLE_EQ(node.evaluate(nullptr).toDouble(), 3);
    node.setRight(nullptr);
    // Without a right operand the result is 0, not the left value 1.
    EXPECT_EQ(node.evaluate(nullptr).toDouble(), 0);
}

// A parser whose operands are names looked up in the evaluation context.
using Variables = std::map<std::string, int64_t>;

class NameNode : public FExpressionNode<CmVariant>
{
public:
    explicit NameNode(std::string name) : name_(std::move(name)) {}
    CmVariant evaluate(void* context) const override
    {
        // The context is an untyped pointer, so evaluate() must be given a Variables map and never
        // null. A name not in the map counts as 0.
        const auto* variables = static_cast<const Variables*>(context);
        auto found = variables->find(name_);
        return found != variables->end() ? CmVariant(found->second) : CmVariant(int32_t(0));
    }
    void toString(String& out) const override { out.assign8(name_.c_str()); }
    FExpressionNode* clone() const override { return new NameNode(name_); }
    // A name node calls no visitor method, so visitors pass over it.
    void accept(FExpressionVisitor<CmVariant>&) override {}

private:
    std::string name_;
};

class NameParser : public CmVariantExprParser
{
public:
    // This hook receives the operand tokens, digits included, so "1" and "2" become names too and
    // the map in the test has to define them.
    FExpressionNode<CmVariant>* createDataNode(const char* token) override { return new NameNode(token); }
};

TEST(FExpressionParser, DerivedParsersMakeTheirOwnOperands)
{
    NameParser parser;
    std::unique_ptr<Node> tree = parseWith(parser, "((level + 1) * 2 > mode) && (mode == 2)");
    ASSERT_NE(tree, nullptr);
    Variables variables = {{"level", 3}, {"mode", 2}, {"1", 1}, {"2", 2}};
    // (3 + 1) * 2 = 8 is greater than 2, and mode equals 2, so both sides are 1.
    EXPECT_EQ(tree->evaluate(&variables).toInt64(), 1);
    // The same tree is evaluated again: names are looked up at evaluation, so 8 > 9 now gives 0
    // without a new parse.
    variables["mode"] = 9;
    EXPECT_EQ(tree->evaluate(&variables).toInt64(), 0);
}

} // namespace
} // namespace vorn
