#pragma once

#include "importer/DefaultImporter.h"

namespace ImportHelper {

// Stands in for a registered format whose reader is not part of this build:
// every Parse ends in the error document.
class UnavailableImporter : public DefaultImporter {
public:
    explicit UnavailableImporter(std::string name) : m_name(std::move(name)) {}
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    std::string m_name;
};

}  // namespace ImportHelper
