#!/usr/bin/env python3
"""A minimal tray host for the tests: owns org.kde.StatusNotifierWatcher on the session
bus, accepts item registrations and reports what it sees of the registered item as JSON
lines on standard output: its registration, its tool tip and icon (re-read on every
NewToolTip/NewIcon signal) and its disappearance. Commands on standard input:
"activate" and "context" send the item a primary click or a context-menu request, as a
panel does. Ends when standard input closes."""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"


def say(**fields):
    print(json.dumps(fields), flush=True)


# Declared in full: Qt reads the watcher's properties through an interface description.
INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"><arg type="s"/></signal>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.item = None  # (service, path)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        path = "/StatusNotifierItem"
        if service.startswith("/"):
            service, path = sender, service
        self.item = (str(service), path)
        say(event="registered", service=str(service), path=path)
        for signal in ("NewToolTip", "NewIcon"):
            self.bus.add_signal_receiver(self.describe, signal_name=signal, dbus_interface=ITEM,
                                         bus_name=service, path=path)
        self.StatusNotifierItemRegistered(service)
        self.describe()

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierHostRegistered(self, service):
        pass

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        items = dbus.Array([self.item[0]] if self.item else [], signature="s")
        return {"IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0),
                "RegisteredStatusNotifierItems": items}

    def proxy(self):
        return self.bus.get_object(self.item[0], self.item[1])

    def describe(self, *args):
        if not self.item:
            return
        try:
            props = self.proxy().GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
        except dbus.DBusException as error:
            say(event="error", message=str(error))
            return
        tool_tip = props.get("ToolTip", ("", [], "", ""))
        pixmaps = props.get("IconPixmap", [])
        icon = None
        if pixmaps:
            # The largest picture; its centre pixel, ARGB in network byte order.
            width, height, data = max(pixmaps, key=lambda p: int(p[0]) * int(p[1]))
            width, height = int(width), int(height)
            offset = 4 * ((height // 2) * width + width // 2)
            a, r, g, b = (int(x) for x in data[offset:offset + 4])
            icon = {"width": width, "height": height, "centre": [a, r, g, b]}
        say(event="state", title=str(tool_tip[2]), text=str(tool_tip[3]), icon=icon,
            icon_name=str(props.get("IconName", "")), status=str(props.get("Status", "")))

    def send(self, method):
        if not self.item:
            say(event="error", message="no item")
            return
        self.proxy().get_dbus_method(method, ITEM)(dbus.Int32(10), dbus.Int32(10),
                                                   reply_handler=lambda *a: say(event="sent", method=method),
                                                   error_handler=lambda e: say(event="error", message=str(e)))

    def owner_changed(self, name, old, new):
        if self.item and name == self.item[0] and not new:
            say(event="unregistered", service=name)
            self.item = None


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    bus.add_signal_receiver(watcher.owner_changed, signal_name="NameOwnerChanged",
                            dbus_interface="org.freedesktop.DBus")
    loop = GLib.MainLoop()

    def on_input(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        command = line.strip()
        if command == "activate":
            watcher.send("Activate")
        elif command == "context":
            watcher.send("ContextMenu")
        elif command == "describe":
            watcher.describe()
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    # The name last: a client that sees it finds the watcher ready.
    bus.request_name(WATCHER)
    say(event="ready")
    loop.run()


if __name__ == "__main__":
    main()
