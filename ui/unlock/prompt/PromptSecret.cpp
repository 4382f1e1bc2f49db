/*
 * Turns a prompt's typed text into a command's secret; without an input the result is an empty
 * string object, not a null pointer.
 */
#include "unlock/prompt/PromptSecret.h"

#include "unlock/prompt/BasePasswordAuthenticator.h"
#include "unlock/secret/SecureInput.h"

CommandProcessorUI::Secret inputSecret(const SecureInput* input)
{
    return input ? input->utf8Text() : std::make_unique<Kelvra::SecureString>();
}

CommandProcessorUI::Secret promptSecret(const BasePasswordAuthenticator& base) { return inputSecret(base.password()); }
