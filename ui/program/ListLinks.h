#pragma once

// Joins the list, sidebar and vault models to the item screens and the backup
// manager, which lie above them: the detail pane follows the list's selection,
// the bulk tag editor gets its model, and erasing everything takes its safety
// backup through the backup manager. Called once after the installs.
void linkListComponents();
