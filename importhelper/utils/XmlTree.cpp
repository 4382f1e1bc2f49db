/*
 * Parses XML text with tinyxml2 and offers lookups over the resulting tree. XmlTree::parse first
 * refuses foreign encodings, then passes the text through protectLoneWhiteSpace, and only then to
 * the parser. The search functions share one iterative walk, which can leave out a whole subtree.
 * Element pointers and name views refer to memory owned by the XmlTree's document, so they must
 * not be used after the tree is destroyed or parses again.
 */
#include "utils/XmlTree.h"

#include "utils/TextCase.h"

#include <tinyxml2.h>

namespace ImportHelper {

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The encoding named by a leading XML declaration, empty when none is named.
std::string declaredEncoding(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.substr(0, 5) != "<?xml")
        return {};
    // If "?>" is missing, end is npos and the whole text is searched as the declaration.
    const size_t end = text.find("?>");
    const std::string_view declaration = text.substr(0, end);
    const size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    size_t i = at + 8;
    while (i < declaration.size() && isXmlSpace(declaration[i]))
        ++i;
    if (i >= declaration.size() || declaration[i] != '=')
        return {};
    ++i;
    while (i < declaration.size() && isXmlSpace(declaration[i]))
        ++i;
    // Both quote styles are accepted, and the value must close with the same quote that opened it.
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const char quote = declaration[i++];
    const size_t close = declaration.find(quote, i);
    if (close == std::string_view::npos)
        return {};
    return std::string(declaration.substr(i, close - i));
}

// Calls visit(element) in document order, the subtree's root first. visit
// returns false to stop the walk.
template <typename Visit>
void walk(const XmlElement* subtree, const XmlElement* skip, Visit visit)
{
    // Climbing through parent links instead of recursing keeps stack use constant for deeply
    // nested documents. A null subtree visits nothing, and so does a skip equal to the subtree
    // itself.
    const XmlElement* node = subtree;
    while (node) {
        // Neither the skipped element nor its descendants are visited; the walk goes on with its
        // next sibling.
        if (node != skip) {
            if (!visit(node))
                return;
            if (const XmlElement* child = node->FirstChildElement()) {
                node = child;
                continue;
            }
        }
        // Next sibling, or climb until one exists, never leaving the subtree.
        while (node && node != subtree && !node->NextSiblingElement())
            node = node->Parent() ? node->Parent()->ToElement() : nullptr;
        // Back at the subtree's root the walk is complete; moving on would visit the root's own
        // siblings.
        if (!node || node == subtree)
            return;
        node = node->NextSiblingElement();
    }
}

} // namespace

XmlTree::XmlTree() : m_document(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE)) {}

// Defaulted here, where the tinyxml2 header makes XMLDocument a complete type, as unique_ptr needs
// in order to delete it.
XmlTree::~XmlTree() = default;

bool XmlTree::parse(std::string_view text, std::string& error)
{
    const std::string encoding = declaredEncoding(text);
    // Encoding names are compared without regard to case, and a missing name is accepted as UTF-8.
    if (!encoding.empty() && toLower(encoding) != "utf-8") {
        error = "xml: encoding \"" + encoding + "\" declared but no conversion from it is available";
        return false;
    }
    // A local copy is enough, because tinyxml2 copies the text it parses into a buffer of its own.
    const std::string protectedText = protectLoneWhiteSpace(text);
    if (m_document->Parse(protectedText.data(), protectedText.size()) != tinyxml2::XML_SUCCESS) {
        error = m_document->ErrorStr();
        return false;
    }
    // Text holding just a declaration or comments can parse without error, so the root is checked
    // separately; after a true result root() is not null.
    if (!m_document->RootElement()) {
        error = "xml: the document holds no element";
        return false;
    }
    return true;
}

const XmlElement* XmlTree::root() const { return m_document->RootElement(); }

const XmlElement* firstElement(const XmlElement* subtree, std::string_view name, const XmlElement* skip)
{
    const XmlElement* found = nullptr;
    walk(subtree, skip, [&](const XmlElement* element) {
        if (name == element->Name()) {
            found = element;
            return false;
        }
        return true;
    });
    return found;
}

std::vector<const XmlElement*> allElements(const XmlElement* subtree, std::string_view name, const XmlElement* skip)
{
    std::vector<const XmlElement*> found;
    walk(subtree, skip, [&](const XmlElement* element) {
        if (name == element->Name())
            found.push_back(element);
        return true;
    });
    return found;
}

// Joins the element's own text and CDATA runs and leaves out text inside child elements: for
// <a>x<b>y</b>z</a> the result is "xz".
std::string elementText(const XmlElement* element)
{
    std::string text;
    for (const tinyxml2::XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const tinyxml2::XMLText* run = child->ToText())
            text += run->Value();
    }
    return text;
}

// A missing attribute and an empty one both give an empty string; hasAttribute tells them apart.
std::string attribute(const XmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? std::string(value) : std::string();
}

bool hasAttribute(const XmlElement* element, const char* name) { return element->Attribute(name) != nullptr; }

std::string_view elementName(const XmlElement* element) { return element->Name(); }

// Wraps white space that is an element's entire content in CDATA, since tinyxml2 drops such text
// even with PRESERVE_WHITESPACE. <a>  </a> becomes <a><![CDATA[  ]]></a>, while indentation
// between elements is left as it is.
std::string protectLoneWhiteSpace(std::string_view xml)
{
    std::string out;
    out.reserve(xml.size());
    size_t i = 0;
    // Copies from i through the terminator and moves i past it. If the terminator is missing, the
    // rest of the text is copied, so the parser sees the input as it was.
    const auto copyThrough = [&](std::string_view terminator) {
        const size_t end = xml.find(terminator, i);
        const size_t stop = end == std::string_view::npos ? xml.size() : end + terminator.size();
        out.append(xml.substr(i, stop - i));
        i = stop;
    };
    while (i < xml.size()) {
        if (xml[i] != '<') {
            out += xml[i++];
            continue;
        }
        const std::string_view rest = xml.substr(i);
        // Comments and CDATA must be tested before the general "<!" case, which would stop at the
        // first ">" inside them and take what follows for markup.
        if (rest.substr(0, 4) == "<!--") {
            copyThrough("-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            copyThrough("]]>");
        } else if (rest.substr(0, 2) == "<?") {
            copyThrough("?>");
        } else if (rest.substr(0, 2) == "<!" || rest.substr(0, 2) == "</") {
            copyThrough(">");
        } else {
            // A start tag: its end is the first '>' outside a quoted value.
            char quote = 0;
            size_t j = i + 1;
            for (; j < xml.size(); ++j) {
                const char c = xml[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            // An unfinished tag is copied unchanged and left to the parser to judge.
            if (j >= xml.size()) {
                out.append(xml.substr(i));
                break;
            }
            out.append(xml.substr(i, j + 1 - i));
            const bool selfClosing = xml[j - 1] == '/';
            i = j + 1;
            // A self-closing element has no content, so white space after it lies outside the
            // element.
            if (selfClosing)
                continue;
            size_t k = i;
            while (k < xml.size() && isXmlSpace(xml[k]))
                ++k;
            // The white space must run right up to an end tag; before a child element or other
            // text it is not the whole content. An element with no content at all gets no CDATA
            // section.
            if (k > i && xml.substr(k, 2) == "</") {
                out += "<![CDATA[";
                out.append(xml.substr(i, k - i));
                out += "]]>";
                i = k;
            }
        }
    }
    return out;
}

} // namespace ImportHelper
