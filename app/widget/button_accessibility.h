#pragma once

// A reader's Press on a button clicks it at once. The toolkit's own interface answers a Press with an
// animated click that lands a tenth of a second later, and a screen that rebuilds in that time (a reply
// that arrived, a clock tick) deletes the button with the click still pending: the press is lost without
// a trace. Ours serves our own button classes and plain push buttons; check boxes, radio buttons, tool
// buttons and push buttons with a menu keep the toolkit's.
void installButtonAccessibility();
