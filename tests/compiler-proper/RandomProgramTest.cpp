// Random expressions and conditions, fixed seed: the values a compiled program computes in
// gpsim must equal those of a reference evaluator that follows the language's rules (unsigned
// bytes and words, the width of an expression taken from its operands and destination,
// division by zero giving all ones and the dividend as remainder).

#include "CompilerHarness.h"

#include "TestSupport.h"

#include "platform/TextUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

using namespace harness;
using testing_support::TempDir;

namespace {

// Node of a random expression. value is used only by constants and word only by variables. a holds
// the operand of a unary node, and a and b the operands of a binary one. Children are owned
// through unique_ptr, so freeing the root frees the tree.
struct TNode {
    enum class Kind { Var, Const, Unary, Binary } kind = Kind::Const;
    std::string text; // variable name or operator
    bool word = false;
    int64_t value = 0;
    std::unique_ptr<TNode> a, b;
};
using TNodePtr = std::unique_ptr<TNode>;

bool isCompare(const std::string& op) {
    return op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

// Reference evaluator. vars maps each name to (is word, value). eval and truth call each other: a
// comparison or logical node inside arithmetic yields 0 or 1, and a plain expression used as a
// condition is true when nonzero.
class TModel {
public:
    std::map<std::string, std::pair<bool, int64_t>> vars; // name -> (word, value)

    static int64_t mask(int w) { return w == 2 ? 0xFFFF : 0xFF; }

    // Width in bytes, taken from the operands and never from the destination. A constant counts as
    // a word only when its low 16 bits exceed 255: 300 gives 2, 200 gives 1. NOT, comparisons, AND
    // and OR are always one byte.
    int width(const TNode& n) const {
        switch (n.kind) {
        case TNode::Kind::Const:
            return (n.value & 0xFFFF) > 0xFF ? 2 : 1;
        case TNode::Kind::Var:
            return n.word ? 2 : 1;
        case TNode::Kind::Unary:
            return n.text == "NOT" ? 1 : width(*n.a);
        case TNode::Kind::Binary:
            if (isCompare(n.text) || n.text == "AND" || n.text == "OR")
                return 1;
            return std::max(width(*n.a), width(*n.b));
        }
        return 1;
    }

    // Both sides of a comparison are evaluated at the wider of their two widths. For example, b2
    // (200) < w1 (1000) is compared at width 2 and is true.
    bool truth(const TNode& n) const {
        if (n.kind == TNode::Kind::Unary && n.text == "NOT")
            return !truth(*n.a);
        if (n.kind == TNode::Kind::Binary && n.text == "AND")
            return truth(*n.a) && truth(*n.b);
        if (n.kind == TNode::Kind::Binary && n.text == "OR")
            return truth(*n.a) || truth(*n.b);
        if (n.kind == TNode::Kind::Binary && isCompare(n.text)) {
            int w = std::max(width(*n.a), width(*n.b));
            int64_t x = eval(*n.a, w), y = eval(*n.b, w);
            const std::string& op = n.text;
            return op == "=" ? x == y : op == "<>" ? x != y : op == "<" ? x < y
                   : op == ">" ? x > y : op == "<=" ? x <= y : x >= y;
        }
        return eval(n, width(n)) != 0;
    }

    // Every operand is evaluated at the width w passed down from the top, not at its own width. So
    // b1 - b2 gives (7 - 200) & 0xFFFF = 65343 at width 2, but 63 at width 1. Division by zero
    // yields m, all ones at width w. Remainder by zero yields the dividend. Quotients need no mask
    // because they never exceed x.
    int64_t eval(const TNode& n, int w) const {
        int64_t m = mask(w);
        switch (n.kind) {
        case TNode::Kind::Const:
            return n.value & m;
        case TNode::Kind::Var:
            return vars.at(n.text).second & m;
        case TNode::Kind::Unary:
            if (n.text == "NOT")
                return truth(n) ? 1 : 0;
            // Negation wraps at the width: -7 at width 1 is 249.
            if (n.text == "-")
                return (0 - eval(*n.a, w)) & m;
            return ~eval(*n.a, w) & m;
        case TNode::Kind::Binary: {
            const std::string& op = n.text;
            if (isCompare(op) || op == "AND" || op == "OR")
                return truth(n) ? 1 : 0;
            int64_t x = eval(*n.a, w), y = eval(*n.b, w);
            if (op == "+")
                return (x + y) & m;
            if (op == "-")
                return (x - y) & m;
            if (op == "*")
                return (x * y) & m;
            if (op == "/")
                return y == 0 ? m : x / y;
            if (op == "//")
                return y == 0 ? x : x % y;
            if (op == "&")
                return x & y;
            if (op == "|")
                return x | y;
            if (op == "^")
                return x ^ y;
            // Only << and >> reach this point. A count of at least the bit width clears the value:
            // at width 1, x << 8 and x >> 9 are both 0.
            if (y >= 8 * w)
                return 0;
            return (op == "<<" ? x << y : x >> y) & m;
        }
        }
        return 0;
    }
};

// Builds random trees from a Mersenne Twister seeded once, so a given seed always yields the same
// program. Variable names are read from the referenced model, which must outlive the generator.
class TGenerator {
public:
    TGenerator(const TModel& model, unsigned seed) : m_model(model), m_rng(seed) {}

    // Uniform integer in 0..n-1; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // When constants are allowed, 3 leaves in 10 are constants. A third of those take any 16-bit
    // value, and the rest are drawn from 0..15 or 0..299. Otherwise the leaf is a variable picked
    // by position in the map's alphabetical order.
    TNodePtr leaf(bool allowConst) {
        auto n = std::make_unique<TNode>();
        if (allowConst && pick(10) < 3) {
            n->kind = TNode::Kind::Const;
            n->value = pick(3) == 0 ? pick(65536) : pick(pick(2) ? 16 : 300);
            return n;
        }
        auto it = m_model.vars.begin();
        std::advance(it, pick(static_cast<int>(m_model.vars.size())));
        n->kind = TNode::Kind::Var;
        n->text = it->first;
        n->word = it->second.first;
        return n;
    }

    // Every operator has at least one variable below it, so no constant is folded at compile
    // time with other rules than the machine's.
    TNodePtr expr(int depth, bool allowConst = true) {
        if (depth == 0)
            return leaf(allowConst);
        // Two picks in 20 make a unary - or ~. Its operand is built with constants refused, so no
        // unary is ever applied directly to a constant.
        int k = pick(20);
        if (k < 2) {
            auto n = std::make_unique<TNode>();
            n->kind = TNode::Kind::Unary;
            n->text = pick(2) ? "-" : "~";
            n->a = expr(depth - 1, false);
            return n;
        }
        // "+" and "-" appear twice, so each is drawn 2 times in 15. The three comparisons mix 0/1
        // results into arithmetic.
        static const char* ops[] = {"+", "-", "*", "/", "//", "&", "|", "^", "<<", ">>",
                                    "+", "-", "<", ">=", "="};
        auto n = std::make_unique<TNode>();
        n->kind = TNode::Kind::Binary;
        n->text = ops[pick(15)];
        // For a shift, half the time the count is a constant 0..17, which covers counts past 8 and
        // 16. Otherwise exactly one operand may be a constant, chosen by constLeft. When the count
        // is constant, constLeft is false, so the left operand refuses constants.
        bool constCount = (n->text == "<<" || n->text == ">>") && pick(2);
        bool constLeft = !constCount && pick(2) == 0;
        n->a = expr(depth - 1, constLeft);
        n->b = constCount ? constShift() : expr(depth - 1, !constLeft);
        // A constant zero divisor is refused by the compiler; zero in a variable is not.
        if ((n->text == "/" || n->text == "//") && n->b->kind == TNode::Kind::Const &&
            n->b->value == 0)
            n->b->value = 1;
        return n;
    }

    // While depth remains, 1 pick in 10 gives AND/OR and 1 in 10 gives NOT. The rest are
    // comparisons of expressions of depth 0 or 1, whose left side is a variable two times in
    // three.
    TNodePtr condition(int depth) {
        auto n = std::make_unique<TNode>();
        n->kind = TNode::Kind::Binary;
        int k = pick(10);
        if (k == 0 && depth > 0) {
            n->text = pick(2) ? "AND" : "OR";
            n->a = condition(depth - 1);
            n->b = condition(depth - 1);
            return n;
        }
        if (k == 1 && depth > 0) {
            n->kind = TNode::Kind::Unary;
            n->text = "NOT";
            n->a = condition(depth - 1);
            return n;
        }
        static const char* cmps[] = {"=", "<>", "<", ">", "<=", ">="};
        n->text = cmps[pick(6)];
        bool constLeft = pick(3) == 0;
        n->a = expr(pick(2), constLeft);
        n->b = expr(pick(2), !constLeft);
        return n;
    }

    // Binary nodes are fully parenthesised, so the compiler's precedence cannot change the tree's
    // meaning. Unary nodes print as "-(b1)", "~(w0)" or "NOT (…)", and constants print in decimal.
    static std::string text(const TNode& n) {
        switch (n.kind) {
        case TNode::Kind::Const:
            return std::to_string(n.value);
        case TNode::Kind::Var:
            return n.text;
        case TNode::Kind::Unary:
            return n.text == "NOT" ? "NOT (" + text(*n.a) + ")" : n.text + "(" + text(*n.a) + ")";
        case TNode::Kind::Binary:
            return "(" + text(*n.a) + " " + n.text + " " + text(*n.b) + ")";
        }
        return {};
    }

private:
    // Shift count 0..17, always a constant.
    TNodePtr constShift() {
        auto n = std::make_unique<TNode>();
        n->kind = TNode::Kind::Const;
        n->value = pick(18);
        return n;
    }
    const TModel& m_model;
    std::mt19937 m_rng;
};

} // namespace

// The eight variables start with the same values in the program's assignments and in the model.
// Results go to rw (word), rb (byte) and rc (byte, conditions). Each result is paired with the
// value the model predicts for it.
TEST(RandomProgram, ComputesWhatTheReferenceEvaluatorDoes) {
    if (!picToolsAvailable())
        GTEST_SKIP() << "gpasm and gpsim are needed";
    TModel model;
    model.vars = {{"b0", {false, 0}},   {"b1", {false, 7}},     {"b2", {false, 200}},
                  {"b3", {false, 255}}, {"w0", {true, 0}},      {"w1", {true, 1000}},
                  {"w2", {true, 65535}}, {"w3", {true, 300}}};
    // TORVEX_RANDOM_SEED explores other programs; the default keeps the test repeatable.
    const char* seedText = std::getenv("TORVEX_RANDOM_SEED");
    // strtoul reads the seed in base 10; text that is not a number gives seed 0.
    unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20240611u;
    TGenerator gen(model, seed);
    std::string program = "DEVICE 16F877A\nXTAL 20\n";
    for (const auto& [name, v] : model.vars)
        program += "DIM " + name + (v.first ? " AS WORD\n" : " AS BYTE\n");
    const int words = 40, bytes = 30, conds = 40;
    for (int i = 0; i < words; ++i)
        program += "DIM rw" + std::to_string(i) + " AS WORD\n";
    for (int i = 0; i < bytes; ++i)
        program += "DIM rb" + std::to_string(i) + " AS BYTE\n";
    for (int i = 0; i < conds; ++i)
        program += "DIM rc" + std::to_string(i) + " AS BYTE\n";
    for (const auto& [name, v] : model.vars)
        program += name + " = " + std::to_string(v.second) + "\n";
    std::map<std::string, int64_t> expected;
    std::vector<std::pair<std::string, std::string>> shown;
    for (int i = 0; i < words; ++i) {
        // Expression depth is 1 to 3.
        auto e = gen.expr(1 + gen.pick(3));
        std::string name = "rw" + std::to_string(i);
        program += name + " = " + TGenerator::text(*e) + "\n";
        // A word destination raises the evaluation width to at least 2. For rw = b3 + b1 the sum
        // is 262, not 6. Byte destinations use the expression's own width and keep the low byte:
        // b3 + w1 is 1255 at width 2, and 1255 & 0xFF = 231.
        expected[name] = model.eval(*e, std::max(2, model.width(*e))) & 0xFFFF;
        shown.emplace_back(name, TGenerator::text(*e));
    }
    for (int i = 0; i < bytes; ++i) {
        auto e = gen.expr(1 + gen.pick(3));
        std::string name = "rb" + std::to_string(i);
        program += name + " = " + TGenerator::text(*e) + "\n";
        expected[name] = model.eval(*e, model.width(*e)) & 0xFF;
        shown.emplace_back(name, TGenerator::text(*e));
    }
    for (int i = 0; i < conds; ++i) {
        auto c = gen.condition(2);
        std::string name = "rc" + std::to_string(i);
        program += "IF " + TGenerator::text(*c) + " THEN\n  " + name + " = 1\nELSE\n  " + name +
                   " = 2\nENDIF\n";
        // The IF writes 1 when the condition holds and 2 otherwise, so both outcomes are distinct
        // nonzero values.
        expected[name] = model.truth(*c) ? 1 : 2;
        shown.emplace_back(name, TGenerator::text(*c));
    }
    program += "END\n";

    TempDir dir("rand");
    dir.write("random.bas", program);
    TBuild b = build(dir.path(), "random.bas");
    ASSERT_EQ(b.app.exitCode, 0) << "seed " << seed;
    // A successful build whose results file has more than the usage line (for example, warnings)
    // stops the test here.
    ASSERT_EQ(plat::splitLines(b.results()).size(), 1u) << b.results();
    std::vector<std::pair<std::string, int>> vars;
    for (const auto& [name, value] : expected)
        vars.emplace_back(name, name[1] == 'w' ? 2 : 1);
    auto st = runToEnd(b, {}, vars);
    ASSERT_TRUE(st.sim.hitBreak) << st.sim.output;
    for (const auto& [name, text] : shown)
        EXPECT_EQ(st.var(name, name[1] == 'w' ? 2 : 1), expected[name]) << name << " = " << text;
}
