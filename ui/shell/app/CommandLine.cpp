/*
 * Turns command-line arguments, file-open texts and copied text into plain results by prefix and
 * suffix tests, leaving it to the caller to act on them.
 */
#include "shell/app/CommandLine.h"

namespace {

const QString cardExtension = QStringLiteral(".kelvracard");

} // namespace

CommandLineRequest interpretCommandLine(const QStringList& arguments)
{
    CommandLineRequest request;
    // The program path alone, or an empty list, asks for nothing.
    if (arguments.size() < 2)
        return request;
    const QString& first = arguments.at(1);
    request.hideOnNextActivation = first == "-minimize" || first.startsWith("kelvrastart");
    if (first == "docrash") {
        request.crash = true;
        return request;
    }
    if (first.endsWith(cardExtension) || first.endsWith(".KZV")) {
        request.hasMessage = true;
        request.message = first;
    } else if (arguments.last().endsWith(cardExtension)) {
        // The shell split a card path at its blanks.
        request.hasMessage = true;
        // The arguments /home/My and Card.kelvracard give "/home/My Card.kelvracard".
        request.message = arguments.mid(1).join(' ');
    }
    return request;
}

FileOpenRequest interpretFileOpen(const QString& text, bool browserExtensionEnabled)
{
    FileOpenRequest request;
    request.hideMainWindow = text == "kelvrastart://" && browserExtensionEnabled;
    request.showAssistant = text.startsWith("showassistant");
    return request;
}

bool isSignInRedirect(const QString& text, const QString& redirectPage)
{
    // The empty test comes first because startsWith is true for an empty prefix, which would make
    // every text match.
    return text.startsWith("kelvraauth://") || (!redirectPage.isEmpty() && text.startsWith(redirectPage));
}
