#pragma once

#include "utils/Templates.h"

#include <string>
#include <utility>
#include <vector>

namespace ImportHelper {

// The template uid and category for a record known only by its field labels.
// Lower-cases `labels` in place. Rules are tried in a fixed order (credit card,
// bank account, login, software licence, passport), so one record always gets
// one template.
std::pair<std::string, std::string> DetectTemplate(std::vector<std::string>& labels);

// "numeric", "email", "url", "date" or "text", guessed from a value.
std::string FieldTypeFromValue(const std::string& value);

// Labels of the generic templates (credit card, login, bank account, software
// licence) keyed by category and template uid.
const TemplateTable& genericTemplateTable();

} // namespace ImportHelper
