/*
 * Carries a run from raw arguments to output text and exit status. runImportHelper has the
 * arguments sorted by scanArguments, translates the key into an importer name through
 * importerKeyTable, gets the importer from getImporter and returns the document its Parse
 * produces. Status 1 stands for a run that reached no importer; once Parse has been called the
 * status is 0, even for a failed result.
 */
#include "CommandLine.h"

#include "Registry.h"
#include "utils/ImporterKeys.h"
#include "utils/JsonWriter.h"

namespace ImportHelper {

CommandLine scanArguments(const std::vector<std::string>& arguments)
{
    CommandLine line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-ln" || argument == "-ty") {
            // With "chrome a.csv -ty" the key and file are already stored when the flag is set, so
            // runImportHelper has to test the flag as well as the key.
            if (i + 1 >= arguments.size()) {
                line.missingOptionValue = true;
                break;
            }
            (argument == "-ln" ? line.language : line.cardType) = arguments[++i];
        } else if (line.key.empty()) {
            line.key = argument;
        } else {
            line.file = argument;
        }
    }
    return line;
}

std::string usageText()
{
    std::string keys = "{";
    bool first = true;
    for (const auto& [key, name] : importerKeyTable()) {
        // The separator goes before an entry, so the last one gets no trailing comma.
        keys += first ? "\n" : ",\n";
        first = false;
        keys += "\t  ";
        appendJsonString(keys, key);
        keys += ": ";
        appendJsonString(keys, name);
    }
    keys += "\n\t}";

    std::string text = "./kelvra-importer importer [-ln language] [-ty card_type] file\nUsage of ./kelvra-importer:\n";
    text += "  importer\n";
    text += " ";
    text += "\tName of the importer from Supported Importer. (for Ex. 1password-csv for OnePasswordCSV)\n\n"
            "\tSupported Importer: " +
            keys +
            " \n\n"
            "\tNote: For every importer, python module name must be as same as importer class name in lower case.";
    text += "\n";
    text += "  file\n";
    text += " ";
    text += "\tFile path";
    text += "\n";
    return text;
}

RunOutcome runImportHelper(const std::vector<std::string>& arguments)
{
    const CommandLine line = scanArguments(arguments);
    if (line.key.empty() || line.missingOptionValue)
        return {usageText(), 1};

    const auto& keys = importerKeyTable();
    const auto found = keys.find(line.key);
    // An unknown key becomes an empty name, which the registry does not hold, so it ends in the
    // same message as an unregistered name.
    const std::string name = found == keys.end() ? std::string() : found->second;
    std::unique_ptr<Importer> importer = getImporter(name, line.language);
    if (!importer)
        return {std::string(kUnknownImporterMessage) + "\n", 1};

    ParseResult result = importer->Parse(line.file, line.cardType);
    std::string output = std::move(result.document);
    // A failed result ends with two line ends, a successful one with one.
    if (result.failed)
        output += '\n';
    output += '\n';
    return {std::move(output), 0};
}

} // namespace ImportHelper
