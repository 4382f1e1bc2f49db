#pragma once

class CustomIconModel;
class DetailModel;
class EditModel;

// The item page, the item editor and the custom icons of the running program.
// install() is called once before Application::initialise(); the accessors are
// null until the application has created the components.
namespace ItemsComponents {
void install();
// The QML types of module Kelvra 1.0 that these components own (install() registers them too).
void registerQmlTypes();
DetailModel* detailModel();
EditModel* editModel();
CustomIconModel* customIconModel();
} // namespace ItemsComponents
