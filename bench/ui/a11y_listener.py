#!/usr/bin/python3
"""Listens on the accessibility bus for the events a screen reader listens for, and does nothing
with them: with a listener registered the toolkit's bridge sends its events as bus messages."""
import sys

import pyatspi


def ignore(_event):
    pass


pyatspi.Registry.registerEventListener(
    ignore, 'object:state-changed', 'object:property-change', 'object:children-changed',
    'object:text-changed', 'focus:', 'window:')
sys.stdout.write('listening\n')
sys.stdout.flush()
try:
    pyatspi.Registry.start()
except KeyboardInterrupt:
    pass
