#pragma once

// Installs what the lower folders reach upward through: the pages opened by route name, the review
// and e-book download dialogs, the downloads ledger, the screen-protection switch, the transport's
// usage reports to analytics, the token to the secure storage, notices to the notice host, and the
// scroll areas' interface for screen readers. Runs once at start-up, before the first screen (tests
// call it from their shared main); installing again replaces the same hooks.
void installAppHooks();

// Sets what the program asks of the process environment (the media back end, web pages shown to
// screen readers), keeping values the user set. Other threads read the environment without a lock,
// so this runs once at start-up on the window's thread, before any player, thumbnail or web view is
// made (the program's entry, the tests' and benches' mains).
void prepareAppEnvironment();
