#pragma once

// Connects the lower layers to what they may not include: the transport's usage reports to analytics,
// the token to the secure storage, notices to the notice host. Runs once at start-up (tests call it
// from their shared main); calling it again changes nothing.
void installAppHooks();
