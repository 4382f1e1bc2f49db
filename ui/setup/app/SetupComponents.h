#pragma once

// The vault set-up and sync controllers of the running program. install() is called
// once before Application::initialise().
namespace SetupComponents {
void install();
// The QML types of module Kelvra 1.0 of these controllers (install() registers them too).
void registerQmlTypes();
} // namespace SetupComponents
