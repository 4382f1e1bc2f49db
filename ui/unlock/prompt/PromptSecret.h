#pragma once

#include "shell/bridge/CommandProcessorUI.h"

class BasePasswordAuthenticator;
class SecureInput;

// The typed text of an input as the secret beside a command; empty without an input.
CommandProcessorUI::Secret inputSecret(const SecureInput* input);
CommandProcessorUI::Secret promptSecret(const BasePasswordAuthenticator& base);
