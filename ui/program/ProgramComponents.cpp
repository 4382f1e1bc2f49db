/*
 * Registers the QML types, installs each component in turn and then links the list models to the
 * others.
 */
#include "program/ProgramComponents.h"

#include "assistant/app/AssistantComponents.h"
#include "items/app/ItemsComponents.h"
#include "lists/app/ListComponents.h"
#include "program/ListLinks.h"
#include "setup/app/SetupComponents.h"
#include "tools/app/ToolsComponents.h"
#include "unlock/app/UnlockComponents.h"

#include "shell/app/QmlRegistration.h"

void installProgramComponents()
{
    registerQmlTypes();
    UnlockComponents::install();
    ListComponents::install();
    ItemsComponents::install();
    ToolsComponents::install();
    AssistantComponents::install();
    SetupComponents::install();
    // Comes last because the links reach into the list, item and tools components installed above.
    linkListComponents();
}
