#pragma once

// Registers the QML types and installs every subsystem's components on the application,
// joined to one another: what the program does after settling its data folder and before
// Application::initialise.
void installProgramComponents();
