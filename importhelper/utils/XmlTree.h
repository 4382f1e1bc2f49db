#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace ImportHelper {

using XmlElement = tinyxml2::XMLElement;

// An export read into an element tree. Every walk below is iterative, so a deep
// tree cannot exhaust the stack; the reader itself refuses excessive nesting.
class XmlTree {
public:
    XmlTree();
    ~XmlTree();
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    // False with `error` set when the text is not well-formed, has no element
    // or declares an encoding other than UTF-8.
    bool parse(std::string_view text, std::string& error);
    const XmlElement* root() const;

private:
    std::unique_ptr<tinyxml2::XMLDocument> m_document;
};

// The first element of that name in the subtree, its root first, then depth
// first in document order; `skip` (when given) is passed over with its subtree.
const XmlElement* firstElement(const XmlElement* subtree, std::string_view name, const XmlElement* skip = nullptr);
std::vector<const XmlElement*> allElements(const XmlElement* subtree, std::string_view name,
                                           const XmlElement* skip = nullptr);
// The character data directly inside the element, exactly as written (CDATA
// included, runs split by comments or child elements joined); white space is
// kept, since values such as passwords may begin or end with it.
std::string elementText(const XmlElement* element);
// The value of the first attribute of that name, empty when absent.
std::string attribute(const XmlElement* element, const char* name);
bool hasAttribute(const XmlElement* element, const char* name);
std::string_view elementName(const XmlElement* element);

// Keeps white space that stands alone between a start tag and its end tag:
// the reader would drop it, and such a value is data like any other.
std::string protectLoneWhiteSpace(std::string_view xml);

} // namespace ImportHelper
