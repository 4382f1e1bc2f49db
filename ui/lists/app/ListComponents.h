#pragma once

#include "lists/services/ListServices.h"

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
// How erasing everything makes its safety backup; set before the models exist.
void setSafetyBackup(const SafetyBackup& backup);
// How a key file becomes a QR symbol model; set before the models exist.
void setQrCodeModelMaker(std::function<QObject*(const QString&)> maker);
} // namespace ListComponents
