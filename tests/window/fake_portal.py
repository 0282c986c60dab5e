#!/usr/bin/python3
"""A stand-in for the desktop portal's Settings interface on the session bus.

    fake_portal.py SCHEME [--stall]

Answers Read and ReadOne of org.freedesktop.appearance color-scheme with SCHEME (0 no
preference, 1 dark, 2 light), or with --stall never answers them. Each number read from
standard input becomes the new value and is announced with SettingChanged. Prints "ready" once
it owns the portal's name and "changed N" after each announcement.
"""
import sys

from gi.repository import Gio, GLib

NAME = 'org.freedesktop.portal.Desktop'
PATH = '/org/freedesktop/portal/desktop'
INTERFACE = 'org.freedesktop.portal.Settings'
APPEARANCE = 'org.freedesktop.appearance'

XML = f"""<node><interface name="{INTERFACE}">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""

scheme = int(sys.argv[1])
stall = '--stall' in sys.argv[2:]
held = []  # calls left unanswered on purpose
bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    namespace, key = parameters.unpack()
    if stall:
        held.append(invocation)
    elif (namespace, key) != (APPEARANCE, 'color-scheme'):
        invocation.return_dbus_error('org.freedesktop.portal.Error.NotFound', 'no such setting')
    elif method == 'Read':
        # Read wraps the value in one variant more than ReadOne.
        invocation.return_value(GLib.Variant('(v)', (GLib.Variant('v', GLib.Variant('u', scheme)),)))
    else:
        invocation.return_value(GLib.Variant('(v)', (GLib.Variant('u', scheme),)))


def on_property(connection, sender, path, interface, name):
    return GLib.Variant('u', 2)


def on_line(channel, condition):
    global scheme
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    scheme = int(line)
    bus.emit_signal(None, PATH, INTERFACE, 'SettingChanged',
                    GLib.Variant('(ssv)', (APPEARANCE, 'color-scheme', GLib.Variant('u', scheme))))
    bus.flush_sync(None)
    print(f'changed {scheme}', flush=True)
    return True


node = Gio.DBusNodeInfo.new_for_xml(XML)
bus.register_object(PATH, node.interfaces[0], on_call, on_property, None)
Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE,
                               lambda *_: print('ready', flush=True), lambda *_: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_line)
loop = GLib.MainLoop()
loop.run()
