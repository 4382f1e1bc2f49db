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

// An HTML5 document tree. The tree is taken apart without recursion when it
// is dropped, and every query walks it iteratively, so deep nesting in an
// export cannot exhaust the stack.
class HtmlTree {
public:
    explicit HtmlTree(std::string text);
    ~HtmlTree();
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    // The html element; null when the parser made no document.
    const HtmlNode* root() const;

private:
    std::string m_text;  // the parser's strings point into it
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

}  // namespace ImportHelper
