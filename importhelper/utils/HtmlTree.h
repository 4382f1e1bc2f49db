#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct GumboInternalNode;
struct GumboInternalOutput;

namespace ImportHelper {

using HtmlNode = GumboInternalNode;

// How an attribute value is matched: the whole value, or one of its
// white-space-separated words.
enum class AttributeMatch { Exact, Word, ExactOrWord };

// One attribute condition of a query: a non-empty value asks for the
// attribute with that value, an empty one asks that the attribute is absent.
struct AttributeCondition {
    std::string name;
    std::string value;
    AttributeMatch match = AttributeMatch::Exact;
};

// Real exports nest a few dozen elements deep at most.
constexpr size_t kMaxHtmlDepth = 256;

// How deep the elements of an HTML text nest, estimated from its tags without
// parsing: void elements and those whose end tag the parser implies (p, li,
// tr, td...) do not nest, nor do self-closed elements inside svg or math; an
// end tag closes the nearest open element of its name and is ignored when
// there is none. Comments and raw text (script, style...) hold no tags.
size_t htmlNestingDepth(std::string_view text);

// An HTML5 document tree. The tree is taken apart without recursion when it
// is dropped, and every query walks it iteratively, so deep nesting in an
// export cannot exhaust the stack.
class HtmlTree {
public:
    HtmlTree() = default;
    ~HtmlTree();
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    // False with `error` set when the text nests elements deeper than
    // kMaxHtmlDepth (the parser's work grows with the square of the depth) or
    // the parser made no document.
    bool parse(std::string text, std::string& error);
    // The html element; null before a successful parse.
    const HtmlNode* root() const;

private:
    std::string m_text; // the parser's strings point into it
    GumboInternalOutput* m_output = nullptr;
};

// Queries over the descendants of `node` (the node itself never included), in
// document order.
const HtmlNode* firstBelow(const HtmlNode* node, std::string_view tag,
                           const std::vector<AttributeCondition>& conditions = {});
std::vector<const HtmlNode*> allBelow(const HtmlNode* node, std::string_view tag,
                                      const std::vector<AttributeCondition>& conditions = {});

std::vector<const HtmlNode*> childNodes(const HtmlNode* node);
const HtmlNode* nextElementSibling(const HtmlNode* node);
const HtmlNode* previousSibling(const HtmlNode* node);

bool isElement(const HtmlNode* node);
bool isElement(const HtmlNode* node, std::string_view tag);
bool isTextNode(const HtmlNode* node);
// An element's lower-case tag name.
std::string tagName(const HtmlNode* node);
bool hasAttribute(const HtmlNode* node, std::string_view name);
// The text of a text, white-space or comment node, the name of an element.
std::string nodeText(const HtmlNode* node);
// The first direct text child that holds more than white space, as written;
// empty when there is none.
std::string ownText(const HtmlNode* node);
// Every text below the node, joined in document order.
std::string fullText(const HtmlNode* node);

} // namespace ImportHelper
