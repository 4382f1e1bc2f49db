#pragma once

#include "lists/services/ListServices.h"

#include <functional>

class MainListModel;
class SidebarModel;
class VaultModel;

// The item list, sidebar and vault models of the running program. install() is
// called once before Application::initialise(): the vault model joins the
// application's components, the sidebar and main list models the main
// window's. The accessors are null until they exist.
namespace ListComponents {
void install();
void registerQmlTypes();
VaultModel* vaultModel();
SidebarModel* sidebarModel();
MainListModel* mainListModel();
// What makes a vault active in the given list (and so in the core); nothing once the list is gone.
std::function<void(const QString&)> vaultActivator(VaultModel* vaults);
// How erasing everything makes its safety backup; set before the models exist.
void setSafetyBackup(const SafetyBackup& backup);
// How the vault model draws a key file as a QR symbol; set before the models exist.
void setKeyfileQrModel(const std::function<QObject*(const char*)>& maker);
} // namespace ListComponents
