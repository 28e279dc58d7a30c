#!/usr/bin/env python3
"""A stand-in for NetworkManager on the tests' private system bus.

Owns "org.freedesktop.NetworkManager" and serves "state" at
/org/freedesktop/NetworkManager. Commands on stdin, one per line:
  state N   answer N to "state" from now on
  emit N    send StateChanged(N) (and answer N from now on)
Prints "READY" once it owns the name and "OK" after each command.
"""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.NetworkManager"
PATH = "/org/freedesktop/NetworkManager"


class NetworkManager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.current = 70

    @dbus.service.method(INTERFACE, in_signature="", out_signature="u")
    def state(self):
        return dbus.UInt32(self.current)

    @dbus.service.method(INTERFACE, in_signature="", out_signature="u")
    def CheckConnectivity(self):
        return dbus.UInt32(4)

    @dbus.service.signal(INTERFACE, signature="u")
    def StateChanged(self, state):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    name = dbus.service.BusName(INTERFACE, bus)
    manager = NetworkManager(bus)
    loop = GLib.MainLoop()

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if len(words) == 2 and words[0] in ("state", "emit"):
            manager.current = int(words[1])
            if words[0] == "emit":
                manager.StateChanged(dbus.UInt32(manager.current))
        sys.stdout.write("OK\n")
        sys.stdout.flush()
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    sys.stdout.write("READY\n")
    sys.stdout.flush()
    loop.run()
    del name


if __name__ == "__main__":
    main()
