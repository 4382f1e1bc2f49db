/*
 * Tests the XML wrapper: which text an element yields, how white space survives parsing, how
 * elements are searched for and which documents are refused. Passwords may consist of blanks, so
 * text has to come back exactly as it was written.
 */
#include "utils/XmlTree.h"

#include <gtest/gtest.h>

#include <tinyxml2.h>

using namespace ImportHelper;

namespace {

// Text split by a comment is joined, and entities and CDATA are resolved. White space around child
// elements is layout, so the last case yields an empty string.
TEST(XmlTree, ElementTextKeepsItsExactValue)
{
    const struct {
        const char* xml;
        const char* text;
    } cases[] = {
        {"<v> pw </v>", " pw "},
        {"<v>   </v>", "   "},
        {"<v>\t\n</v>", "\t\n"},
        {"<v><![CDATA[ <a> ]]></v>", " <a> "},
        {"<v>pa<!-- split -->ss</v>", "pass"},
        {"<v>a&amp;b&#32;</v>", "a&b "},
        {"<v/>", ""},
        {"<v>\n  <child>x</child>\n</v>", ""},
    };
    for (const auto& c : cases) {
        XmlTree tree;
        std::string error;
        ASSERT_TRUE(tree.parse(c.xml, error)) << c.xml << ": " << error;
        EXPECT_EQ(elementText(tree.root()), c.text) << c.xml;
    }
}

// Wrapping in CDATA keeps text that is all white space, which tinyxml2 would otherwise drop. It
// applies only where a start tag is followed by nothing but white space up to an end tag. A ">"
// inside a quoted attribute does not end the tag, and comments and CDATA sections are left alone.
TEST(XmlTree, LoneWhiteSpaceIsProtectedOnlyBetweenATagAndItsEnd)
{
    EXPECT_EQ(protectLoneWhiteSpace("<a> </a>"), "<a><![CDATA[ ]]></a>");
    EXPECT_EQ(protectLoneWhiteSpace("<a>\n <b/>\n</a>"), "<a>\n <b/>\n</a>");
    EXPECT_EQ(protectLoneWhiteSpace("<a x=\"> </\"> </a>"), "<a x=\"> </\"><![CDATA[ ]]></a>");
    EXPECT_EQ(protectLoneWhiteSpace("<!-- <a> </a> --><b/>"), "<!-- <a> </a> --><b/>");
    EXPECT_EQ(protectLoneWhiteSpace("<a><![CDATA[<b> </b>]]></a>"), "<a><![CDATA[<b> </b>]]></a>");
    EXPECT_EQ(protectLoneWhiteSpace("<a> x </a>"), "<a> x </a>");
}

TEST(XmlTree, FindsInDocumentOrderRootFirstAndSkipsASubtree)
{
    XmlTree tree;
    std::string error;
    ASSERT_TRUE(tree.parse("<Entry id='0'><String id='1'><String id='2'/></String>"
                           "<History><String id='3'/></History><String id='4'/></Entry>",
                           error));
    // Joins the one-digit ids, so a single string shows both which elements were found and in what
    // order.
    const auto ids = [](const std::vector<const XmlElement*>& elements) {
        std::string text;
        for (const XmlElement* element : elements)
            text += attribute(element, "id");
        return text;
    };
    EXPECT_EQ(ids(allElements(tree.root(), "String")), "1234");
    const XmlElement* history = firstElement(tree.root(), "History");
    ASSERT_NE(history, nullptr);
    // The third argument leaves out that element and everything below it, here id 3.
    EXPECT_EQ(ids(allElements(tree.root(), "String", history)), "124");
    EXPECT_EQ(firstElement(tree.root(), "Entry"), tree.root());
    // A walk from an inner element stays inside it.
    const XmlElement* first = firstElement(tree.root(), "String");
    // The starting element itself counts as a match, hence 1 as well as 2.
    EXPECT_EQ(ids(allElements(first, "String")), "12");
    EXPECT_EQ(firstElement(history, "Entry"), nullptr);
}

// An empty input, a declaration without a root element, mismatched tags and a declared encoding
// other than UTF-8 are refused, each with a message. A byte order mark and either case of "utf-8"
// are accepted.
TEST(XmlTree, RefusesWhatIsNoWellFormedUtf8Document)
{
    const char* refused[] = {
        "",
        "<?xml version=\"1.0\"?>",
        "<a><b></a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
        "<?xml version='1.0' encoding = 'windows-1252' ?><a/>",
    };
    for (const char* xml : refused) {
        XmlTree tree;
        std::string error;
        EXPECT_FALSE(tree.parse(xml, error)) << xml;
        EXPECT_FALSE(error.empty()) << xml;
    }
    const char* accepted[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>",
    };
    for (const char* xml : accepted) {
        XmlTree tree;
        std::string error;
        EXPECT_TRUE(tree.parse(xml, error)) << xml << ": " << error;
    }
}

// What counts is that parse returns false rather than recursing until the stack runs out.
TEST(XmlTree, DeepNestingIsRefusedNotAStackOverflow)
{
    std::string xml;
    for (int i = 0; i < 100000; ++i)
        xml += "<a>";
    XmlTree tree;
    std::string error;
    EXPECT_FALSE(tree.parse(xml, error));
}

} // namespace
