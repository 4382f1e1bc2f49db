#pragma once

namespace Kelvra {

// Start-up wiring of the built-in catalogue: the configuration's readers of the legacy icon
// map and of the template catalogue.
void installCatalogueLoaders();

// The after-unlock repairs of each vault's custom templates.
void installTemplateRepairHooks();

} // namespace Kelvra
