/*
 * Checks the HTML layer from parsing to queries, and the RoboForm text clean-up built around it.
 * Documents are parsed into a tree, nodes are found by tag and attribute conditions, and their
 * texts are compared. Nesting depth is estimated from the raw tags, so that a document nested too
 * deep is refused before a tree is built.
 */
#include "utils/HtmlTree.h"
#include "roboform/RoboForm.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace ImportHelper;

namespace {

// Parses in the constructor so that a test gets its tree in one line. A constructor can use EXPECT
// but not ASSERT, because ASSERT returns from the function; after a failed parse the test
// therefore goes on.
struct Parsed {
    HtmlTree tree;
    explicit Parsed(const std::string& html)
    {
        std::string error;
        EXPECT_TRUE(tree.parse(html, error)) << error;
    }
    const HtmlNode* root() const { return tree.root(); }
};

TEST(HtmlTree, QueriesByTagAndAttributeCondition)
{
    const Parsed tree("<div class='a b'><span class='b'>1</span><span>2</span><span class='ab'>3</span>"
                      "<span class='b' style='x'>4</span></div>");
    const HtmlNode* div = firstBelow(tree.root(), "div");
    ASSERT_NE(div, nullptr);
    const auto texts = [](const std::vector<const HtmlNode*>& nodes) {
        std::string text;
        for (const HtmlNode* node : nodes)
            text += ownText(node);
        return text;
    };
    // Word compares the blank-separated parts of the value, so "ab" does not match "b".
    EXPECT_EQ(texts(allBelow(div, "span", {{"class", "b", AttributeMatch::Word}})), "14");
    EXPECT_EQ(texts(allBelow(div, "span", {{"class", "b", AttributeMatch::Exact}})), "14");
    // An empty expected value matches an element that lacks the attribute, here the second span.
    EXPECT_EQ(texts(allBelow(div, "span", {{"class", "", AttributeMatch::Exact}})), "2");
    // The conditions must hold together: span 4 has the class too but drops out because it carries
    // a style.
    EXPECT_EQ(
        texts(allBelow(div, "span", {{"class", "b", AttributeMatch::Word}, {"style", "", AttributeMatch::Exact}})),
        "1");
    // The div's class is "a b", which is not exactly "b" but contains it as a word.
    EXPECT_EQ(firstBelow(tree.root(), "div", {{"class", "b", AttributeMatch::Exact}}), nullptr);
    EXPECT_NE(firstBelow(tree.root(), "div", {{"class", "b", AttributeMatch::Word}}), nullptr);
    // The node itself is never below itself.
    EXPECT_EQ(firstBelow(div, "div"), nullptr);
}

TEST(HtmlTree, TextsSiblingsAndImpliedElements)
{
    const Parsed tree("<table><tr><td>  </td><td> a &amp; b <b>bold</b> tail</td></tr></table>"
                      "heading<table id='second'></table><p>p</p>");
    // The parser adds the tbody of every table.
    ASSERT_NE(firstBelow(tree.root(), "tbody"), nullptr);
    const std::vector<const HtmlNode*> cells = allBelow(tree.root(), "td");
    ASSERT_EQ(cells.size(), 2u);
    // Text of blanks alone counts as empty, though blanks around real text are kept, as the next
    // cell shows.
    EXPECT_EQ(ownText(cells[0]), "");
    // ownText stops at the inner element, so " tail" behind it is missing here and appears only in
    // fullText.
    EXPECT_EQ(ownText(cells[1]), " a & b ");
    EXPECT_EQ(fullText(cells[1]), " a & b bold tail");
    EXPECT_EQ(nextElementSibling(cells[0]), cells[1]);
    EXPECT_EQ(nextElementSibling(cells[1]), nullptr);

    const HtmlNode* second = firstBelow(tree.root(), "table", {{"id", "second", AttributeMatch::Exact}});
    ASSERT_NE(second, nullptr);
    // The previous sibling may be a text node and not just an element.
    EXPECT_EQ(nodeText(previousSibling(second)), "heading");
    EXPECT_EQ(tagName(previousSibling(firstBelow(tree.root(), "p"))), "table");
}

TEST(HtmlTree, NestingDepthIsEstimatedFromTheTags)
{
    // The depth is the highest number of elements open at one time. In "<div><b><i></div><div>"
    // three are open before the end tag closes them together, and the last div only reaches 1
    // again. Void elements such as br add nothing, nor do p, li, tr and td, whose end tags may be
    // left out; so the long table row counts 1, for the table alone.
    const struct {
        const char* html;
        size_t depth;
    } cases[] = {
        {"", 0},
        {"<div><div></div></div>", 2},
        {"<div><br><img src='a>b'><p/></div>", 1},
        {"<div></span></x><div>", 2},  // stray end tags close nothing
        {"<div><b><i></div><div>", 3}, // an end tag closes what lies above its element
        {"<!-- <div><div> --><div>", 1},
        {"<script><div><div></script><div>", 1}, // raw text holds no tags
        {"<TABLE><DIV><Div>", 3},
        {"<table><tr><td>a<td>b<tr><td>c<p>d<p>e<li>f<li>", 1}, // end tags the parser implies
        {"<div/><div/>", 2},                                    // the slash closes nothing in HTML
        {"<svg><path/><path/><g></g></svg>", 2},                // but it does in SVG
        {"a < b <3 <!doctype html>", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(htmlNestingDepth(c.html), c.depth) << c.html;
}

TEST(HtmlTree, DeepNestingIsRefusedBeforeTheParserSpendsTimeOnIt)
{
    std::string deep;
    for (int i = 0; i < 1000000; ++i)
        deep += "<div>";
    HtmlTree refused;
    std::string error;
    EXPECT_FALSE(refused.parse(deep, error));
    EXPECT_EQ(error, "The document nests its elements more than 256 deep");

    // At the bound the tree is parsed, read and taken apart as usual.
    std::string bounded;
    for (size_t i = 0; i < kMaxHtmlDepth - 3; ++i)
        bounded += "<div>";
    // The text sits in the innermost div, so finding it shows that the walk got through the whole
    // depth.
    const Parsed tree(bounded + "deep");
    EXPECT_EQ(fullText(tree.root()), "deep");
}

TEST(RoboFormText, CleanUpBeforeParsing)
{
    // Only the exact spelling "<br>" becomes a newline here; other forms are left for the parser.
    // "<wbr>" is removed in any case of letters, but not when its closing bracket is missing.
    const struct {
        const char* text;
        const char* cleaned;
    } cases[] = {
        {"a<br>b", "a\nb"},
        {"a<BR>b<br/>c", "a<BR>b<br/>c"},
        {"soft&shy;hyphen", "softhyphen"},
        {"w<wbr>o<WBR>r<Wbr>d", "word"},
        {"<wbr", "<wbr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanRoboFormText(c.text), c.cleaned) << c.text;
}

TEST(RoboFormText, NoteCellsKeepLineBreaksAndTheTextOfInnerElements)
{
    // Both a raw newline and a br element end up as a newline, while text in nested elements is
    // joined in reading order.
    const Parsed tree("<table><tr><td>one\ntwo<br>three <b>bold <i>deep</i></b><BR/>four</td></tr></table>");
    EXPECT_EQ(heavyNoteDriver(firstBelow(tree.root(), "td")), "one\ntwo\nthree bold deep\nfour");
}

} // namespace
