#pragma once

// Program-wide keyboard rules, installed once at start-up for both layouts:
// - Enter and Return press the focused button as Space does, once per press (a held key presses
//   nothing more); check boxes, radios and fields keep their own keys.
// - A scroll area is no Tab stop of its own while what it holds takes focus: Tab, or focus the
//   program gives it, goes straight to its first control. One that holds nothing to focus but text stays a stop (so the keys scroll it)
//   and carries the name of the first text it shows; one showing neither is no stop.
// - Text that can only be read and selected (a label, a read-only text view without a link) is no Tab
//   stop; a click still selects it.
// - A control Tab reaches inside a scroll area (a tab strip, a chip row, a list) is scrolled into
//   its view, with room for the focus mark, however focus came there.
void installKeyboardKeys();
