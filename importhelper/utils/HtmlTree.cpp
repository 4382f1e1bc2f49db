/*
 * Parses HTML with gumbo and answers queries on the resulting nodes by tag, attribute, neighbour
 * and text. A separate scan estimates the nesting depth first, so that text nested too deeply
 * never reaches the parser. Walks over the tree use their own stack instead of recursion. The
 * nodes belong to the HtmlTree, so pointers returned by the queries are valid only as long as it
 * lives; its destructor flattens the tree before gumbo releases it.
 */
#include "utils/HtmlTree.h"

#include <gumbo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace ImportHelper {

namespace {

void* allocate(void*, size_t size) { return std::malloc(size); }

void deallocate(void*, void* pointer) { std::free(pointer); }

// Parsing and teardown must use the same options, since memory has to go back to the allocator it
// came from. With max_errors at 0, gumbo records no parse errors.
GumboOptions parserOptions()
{
    GumboOptions options = kGumboDefaultOptions;
    // Our own allocator, so that teardown may rearrange the child arrays.
    options.allocator = &allocate;
    options.deallocator = &deallocate;
    options.max_errors = 0;
    return options;
}

// Null means that the node type cannot have children, as with text and comments; an element
// without children gives an empty vector instead.
const GumboVector* childrenOf(const GumboNode* node)
{
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
        return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return &node->v.element.children;
    default:
        return nullptr;
    }
}

GumboVector* childrenOf(GumboNode* node)
{
    return const_cast<GumboVector*>(childrenOf(static_cast<const GumboNode*>(node)));
}

// Moves every node of the tree up to be a direct child of the document, so
// that the library's recursive teardown goes only one level deep.
void flatten(GumboNode* document)
{
    // An explicit worklist is used because recursion here would go as deep as the tree, which is
    // what the flattening is meant to avoid.
    std::vector<GumboNode*> all;
    std::vector<GumboNode*> pending{document};
    while (!pending.empty()) {
        GumboNode* node = pending.back();
        pending.pop_back();
        if (node != document)
            all.push_back(node);
        if (GumboVector* children = childrenOf(node)) {
            for (unsigned i = 0; i < children->length; ++i)
                pending.push_back(static_cast<GumboNode*>(children->data[i]));
            // Without this a node would be freed twice, once through its old parent and once
            // through the document. The emptied array itself stays with its node, to be freed with
            // it.
            children->length = 0;
        }
    }
    GumboVector& top = document->v.document.children;
    // The larger array comes from malloc because the library later releases it through deallocate,
    // which calls free.
    if (all.size() > top.capacity) {
        void** data = static_cast<void**>(std::malloc(all.size() * sizeof(void*)));
        if (!data)
            std::abort();
        std::free(top.data);
        top.data = data;
        top.capacity = static_cast<unsigned>(all.size());
    }
    for (size_t i = 0; i < all.size(); ++i)
        top.data[i] = all[i];
    top.length = static_cast<unsigned>(all.size());
}

bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Splits the value at white space, as for a class attribute: "row odd" has the word "odd" but not
// "od".
bool hasWord(std::string_view value, std::string_view word)
{
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && isHtmlSpace(value[i]))
            ++i;
        const size_t start = i;
        while (i < value.size() && !isHtmlSpace(value[i]))
            ++i;
        if (i > start && value.substr(start, i - start) == word)
            return true;
    }
    return false;
}

const GumboAttribute* findAttribute(const GumboNode* node, std::string_view name)
{
    if (!isElement(node))
        return nullptr;
    const GumboVector& attributes = node->v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
        if (name == attribute->name)
            return attribute;
    }
    return nullptr;
}

bool meets(const GumboNode* node, const AttributeCondition& condition)
{
    const GumboAttribute* attribute = findAttribute(node, condition.name);
    // An empty value in a condition asks for the attribute to be absent, so a node that has it
    // fails, even when it is written with an empty value.
    if (condition.value.empty())
        return attribute == nullptr;
    if (!attribute)
        return false;
    const std::string_view value = attribute->value;
    switch (condition.match) {
    case AttributeMatch::Exact:
        return value == condition.value;
    case AttributeMatch::Word:
        return hasWord(value, condition.value);
    case AttributeMatch::ExactOrWord:
        // The exact comparison also lets a condition of several words match: "a b" equals the
        // whole value although it is not a single word of it.
        return value == condition.value || hasWord(value, condition.value);
    }
    return false;
}

bool matches(const GumboNode* node, std::string_view tag, const std::vector<AttributeCondition>& conditions)
{
    if (!isElement(node) || tagName(node) != tag)
        return false;
    // All conditions must hold; an empty list leaves the tag as the only test.
    for (const AttributeCondition& condition : conditions) {
        if (!meets(node, condition))
            return false;
    }
    return true;
}

// Visits the descendants of `node` in document order until visit returns false.
template <typename Visit>
void walkBelow(const GumboNode* node, Visit visit)
{
    // Each entry is a node and the index of its next child to visit. Only nodes with a child
    // vector are pushed, so childrenOf(parent) is not null below. The starting node itself is not
    // visited.
    std::vector<std::pair<const GumboNode*, unsigned>> stack;
    if (const GumboVector* children = childrenOf(node))
        stack.emplace_back(node, 0);
    while (!stack.empty()) {
        auto& [parent, next] = stack.back();
        const GumboVector* children = childrenOf(parent);
        if (next >= children->length) {
            stack.pop_back();
            continue;
        }
        // The index must advance before emplace_back below, which may reallocate the stack and
        // leave parent and next dangling.
        const auto* child = static_cast<const GumboNode*>(children->data[next++]);
        if (!visit(child))
            return;
        if (childrenOf(child))
            stack.emplace_back(child, 0);
    }
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Elements that never hold children.
bool isVoidTag(const std::string& name)
{
    static const std::unordered_set<std::string> tags = {
        "area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr", "image",
        "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr"};
    return tags.count(name) > 0;
}

// Elements whose end tag may be left out: the parser closes them at the next
// one of their kind, so a long list of them does not nest. Counting them
// would refuse ordinary tables written without their end tags.
bool closesImplicitly(const std::string& name)
{
    static const std::unordered_set<std::string> tags = {
        "p",     "li",       "dt",      "dd", "tr", "td",  "th", "option", "optgroup", "thead", "tbody",
        "tfoot", "colgroup", "caption", "rb", "rt", "rtc", "rp", "html",   "head",     "body"};
    return tags.count(name) > 0;
}

// Elements whose content is text up to their own end tag.
bool isRawTextTag(const std::string& name)
{
    static const std::unordered_set<std::string> tags = {"script", "style",   "textarea", "title",   "xmp",
                                                         "iframe", "noembed", "noframes", "noscript"};
    return tags.count(name) > 0;
}

// Only the text is lower-cased, so the needle must already be in lower case.
size_t findCaseless(std::string_view text, std::string_view needle, size_t from)
{
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < needle.size() && lowerAscii(text[i + j]) == needle[j])
            ++j;
        if (j == needle.size())
            return i;
    }
    return std::string_view::npos;
}

// The end of the tag whose name ends at `i`: the position after its ">", and
// whether it was written self-closed. Quoted attribute values may hold ">".
size_t tagEnd(std::string_view text, size_t i, bool& selfClosed)
{
    selfClosed = false;
    bool afterEquals = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '>') {
            selfClosed = i > 0 && text[i - 1] == '/';
            return i + 1;
        }
        // A quote opens a value only after an equals sign, with white space allowed between. In <a
        // title="x>y"> the first ">" is thus skipped, while a stray quote elsewhere in a tag hides
        // nothing.
        if (afterEquals && (c == '"' || c == '\'')) {
            const size_t close = text.find(c, i + 1);
            if (close == std::string_view::npos)
                return text.size();
            i = close + 1;
            afterEquals = false;
            continue;
        }
        if (c == '=')
            afterEquals = true;
        else if (!isHtmlSpace(c))
            afterEquals = false;
        ++i;
    }
    return text.size();
}

} // namespace

// Estimates the depth without building a tree, by keeping a list of the elements still open and
// noting its greatest length. For <div><p><b>x</b></p></div> the result is 2, because p is not
// counted.
size_t htmlNestingDepth(std::string_view text)
{
    std::vector<std::string> open;
    size_t foreign = 0; // open svg and math elements, where "/>" closes
    size_t deepest = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<' || i + 1 >= text.size()) {
            ++i;
            continue;
        }
        // A comment may contain tags that must not count. One that is never closed swallows the
        // rest of the text, so the scan stops there.
        if (text.substr(i, 4) == "<!--") {
            const size_t close = text.find("-->", i + 4);
            if (close == std::string_view::npos)
                break;
            i = close + 3;
            continue;
        }
        const char next = text[i + 1];
        if (next == '!' || next == '?') {
            const size_t close = text.find('>', i + 2);
            if (close == std::string_view::npos)
                break;
            i = close + 1;
            continue;
        }
        const bool endTag = next == '/';
        size_t start = i + (endTag ? 2 : 1);
        // A "<" that no letter follows, as in "a < b", is plain text; the scan goes on with the
        // next character.
        if (start >= text.size() || !isAsciiLetter(text[start])) {
            ++i;
            continue;
        }
        size_t stop = start;
        std::string name;
        while (stop < text.size() && !isHtmlSpace(text[stop]) && text[stop] != '/' && text[stop] != '>')
            name += lowerAscii(text[stop++]);
        bool selfClosed = false;
        i = tagEnd(text, stop, selfClosed);

        if (endTag) {
            const auto found = std::find(open.rbegin(), open.rend(), name);
            if (found != open.rend()) {
                // An end tag closes the nearest open element of its name and all opened after it.
                // With div, span and b open, </span> gives keep = 1 and leaves only div. An end
                // tag without a match changes nothing.
                const size_t keep = static_cast<size_t>(open.rend() - found) - 1;
                // The foreign count has to be lowered before the resize, while the names being
                // dropped can still be read.
                for (size_t k = keep; k < open.size(); ++k)
                    foreign -= (open[k] == "svg" || open[k] == "math") ? 1 : 0;
                open.resize(keep);
            }
            continue;
        }
        if (isRawTextTag(name)) {
            const size_t close = findCaseless(text, "</" + name, i);
            if (close == std::string_view::npos)
                break;
            // The scan resumes at the end tag itself. As the element was never put on the list,
            // that tag normally finds no match and is passed over.
            i = close;
            continue;
        }
        // Everything after this tag is text, up to the end of the document.
        if (name == "plaintext")
            break;
        // Outside svg and math the slash in "/>" has no effect in HTML, so <div/> still opens an
        // element and is counted.
        if (isVoidTag(name) || closesImplicitly(name) || (selfClosed && foreign > 0))
            continue;
        open.push_back(name);
        if (name == "svg" || name == "math")
            ++foreign;
        deepest = std::max(deepest, open.size());
    }
    return deepest;
}

bool HtmlTree::parse(std::string text, std::string& error)
{
    // This has to come before gumbo sees the text. A depth of exactly kMaxHtmlDepth is still
    // accepted.
    const size_t depth = htmlNestingDepth(text);
    if (depth > kMaxHtmlDepth) {
        error = "The document nests its elements more than " + std::to_string(kMaxHtmlDepth) + " deep";
        return false;
    }
    // The text is kept as a member because gumbo's nodes point into the buffer they were parsed
    // from; tagName() reads unknown tags from there.
    m_text = std::move(text);
    const GumboOptions options = parserOptions();
    m_output = gumbo_parse_with_options(&options, m_text.data(), m_text.size());
    if (!m_output || !m_output->root) {
        error = "The document could not be parsed";
        return false;
    }
    return true;
}

HtmlTree::~HtmlTree()
{
    if (!m_output)
        return;
    // Starts at the document rather than the root element, so that comments outside the root are
    // covered too.
    flatten(m_output->document);
    const GumboOptions options = parserOptions();
    gumbo_destroy_output(&options, m_output);
}

const HtmlNode* HtmlTree::root() const { return m_output ? m_output->root : nullptr; }

// The search stops at the first match in document order and gives null when there is none. The
// starting node is not tested.
const HtmlNode* firstBelow(const HtmlNode* node, std::string_view tag,
                           const std::vector<AttributeCondition>& conditions)
{
    const GumboNode* found = nullptr;
    walkBelow(node, [&](const GumboNode* candidate) {
        if (matches(candidate, tag, conditions)) {
            found = candidate;
            return false;
        }
        return true;
    });
    return found;
}

// The search goes on inside a match, so a table within a table is listed as well, after the outer
// one.
std::vector<const HtmlNode*> allBelow(const HtmlNode* node, std::string_view tag,
                                      const std::vector<AttributeCondition>& conditions)
{
    std::vector<const HtmlNode*> found;
    walkBelow(node, [&](const GumboNode* candidate) {
        if (matches(candidate, tag, conditions))
            found.push_back(candidate);
        return true;
    });
    return found;
}

// A text node or an empty element gives an empty list. The node itself must not be null.
std::vector<const HtmlNode*> childNodes(const HtmlNode* node)
{
    std::vector<const HtmlNode*> nodes;
    if (const GumboVector* children = childrenOf(node)) {
        for (unsigned i = 0; i < children->length; ++i)
            nodes.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
    return nodes;
}

// Skips text and comments in between, such as the white space between two table cells.
const HtmlNode* nextElementSibling(const HtmlNode* node)
{
    if (!node->parent)
        return nullptr;
    const GumboVector* siblings = childrenOf(node->parent);
    for (size_t i = node->index_within_parent + 1; i < siblings->length; ++i) {
        const auto* sibling = static_cast<const GumboNode*>(siblings->data[i]);
        if (isElement(sibling))
            return sibling;
    }
    return nullptr;
}

// Unlike nextElementSibling(), this returns the neighbour of whatever kind, so it may be a white
// space text node or a comment.
const HtmlNode* previousSibling(const HtmlNode* node)
{
    if (!node->parent || node->index_within_parent == 0)
        return nullptr;
    return static_cast<const GumboNode*>(childrenOf(node->parent)->data[node->index_within_parent - 1]);
}

// Accepts null, so the result of a failed search can be passed straight in. Template elements have
// a node type of their own but count as elements.
bool isElement(const HtmlNode* node)
{
    return node && (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE);
}

bool isElement(const HtmlNode* node, std::string_view tag) { return isElement(node) && tagName(node) == tag; }

bool isTextNode(const HtmlNode* node)
{
    return node &&
           (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA);
}

std::string tagName(const HtmlNode* node)
{
    if (!isElement(node))
        return {};
    const GumboElement& element = node->v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    // An unknown tag keeps the name it was written with, lower-cased.
    GumboStringPiece original = element.original_tag;
    // Cuts the source text of the tag down to its name: <Foo bar="1"> becomes Foo, and the loop
    // below makes it foo.
    gumbo_tag_from_original_text(&original);
    std::string name(original.data ? original.data : "", original.length);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

bool hasAttribute(const HtmlNode* node, std::string_view name) { return findAttribute(node, name) != nullptr; }

// Gives the tag name for an element and the content for text and comment nodes; null and the
// document node give an empty string.
std::string nodeText(const HtmlNode* node)
{
    if (!node)
        return {};
    if (isElement(node))
        return tagName(node);
    if (node->type == GUMBO_NODE_DOCUMENT)
        return {};
    return node->v.text.text ? node->v.text.text : "";
}

// Returns the first direct text child that is not blank, whole and untrimmed. For <td> <b>x</b> y
// </td> that is " y ", since the first child is blank and x belongs to b.
std::string ownText(const HtmlNode* node)
{
    for (const HtmlNode* child : childNodes(node)) {
        if (!isTextNode(child))
            continue;
        const std::string_view text = child->v.text.text;
        for (const char c : text) {
            if (!isHtmlSpace(c))
                return std::string(text);
        }
    }
    return {};
}

// Joins the text of all levels in document order without separators, so the text of two paragraphs
// "a" and "b" comes out as "ab". Comments are left out.
std::string fullText(const HtmlNode* node)
{
    std::string text;
    walkBelow(node, [&](const GumboNode* candidate) {
        if (isTextNode(candidate))
            text += candidate->v.text.text;
        return true;
    });
    return text;
}

} // namespace ImportHelper
