#pragma once

// Registers the types of QML module Kelvra 1.0; once, before any QML engine exists.
void registerQmlTypes();
