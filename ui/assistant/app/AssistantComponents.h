#pragma once

class ExtensionHandler;
class HelperNotificationBridge;
class HelperWindow;

// The assistant's components of the running program. install() is called once
// before Application::initialise(); the accessors are null until the
// application has created them.
namespace AssistantComponents {
void install();
HelperNotificationBridge* notificationBridge();
ExtensionHandler* extensionHandler();
HelperWindow* helperWindow();
} // namespace AssistantComponents
