#pragma once

// Installs what the lower folders reach upward through: the pages opened by route name, the review
// and e-book download dialogs, the downloads ledger and the screen-protection switch. Runs once at
// start-up, before the first screen; installing again replaces the same hooks.
void installAppHooks();
