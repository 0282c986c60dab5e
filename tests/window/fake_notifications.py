#!/usr/bin/python3
"""A stand-in for the desktop's notification service on the session bus.

    fake_notifications.py freedesktop|gtk

Owns org.freedesktop.Notifications or org.gtk.Notifications and prints each notification it is
sent as a JSON line: {"title", "body", "defaultAction"} (freedesktop: "default" when the
notification has a default action, else null; gtk: the action's name, e.g. "app.show-chat").
Prints "ready" once it owns the name. The line "activate" on standard input activates the last
notification's default action as the desktop does when it is clicked: the freedesktop service
emits ActionInvoked(id, "default"); the gtk one calls org.freedesktop.Application.ActivateAction
on the application.
"""
import json
import sys

from gi.repository import Gio, GLib

FREEDESKTOP = 'org.freedesktop.Notifications'
FREEDESKTOP_PATH = '/org/freedesktop/Notifications'
GTK = 'org.gtk.Notifications'
GTK_PATH = '/org/gtk/Notifications'

XML = {
    'freedesktop': f"""<node><interface name="{FREEDESKTOP}">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{{sv}}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>""",
    'gtk': f"""<node><interface name="{GTK}">
  <method name="AddNotification">
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{{sv}}" direction="in"/>
  </method>
  <method name="RemoveNotification"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>""",
}

kind = sys.argv[1]
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
last = None  # freedesktop: the notification's id; gtk: (application id, action name)
next_id = 1


def record(title, body, default_action):
    print(json.dumps({'title': title, 'body': body, 'defaultAction': default_action}), flush=True)


def on_freedesktop_call(connection, sender, path, interface, method, parameters, invocation):
    global last, next_id
    if method == 'Notify':
        _app, replaces, _icon, summary, body, actions, _hints, _timeout = parameters.unpack()
        if replaces:
            last = replaces
        else:
            last, next_id = next_id, next_id + 1
        # Actions come in pairs: key, label.
        record(summary, body, 'default' if 'default' in actions[0::2] else None)
        invocation.return_value(GLib.Variant('(u)', (last,)))
    elif method == 'GetCapabilities':
        invocation.return_value(GLib.Variant('(as)', (['actions', 'body'],)))
    elif method == 'GetServerInformation':
        invocation.return_value(GLib.Variant('(ssss)', ('fake', 'tests', '1', '1.2')))
    else:
        invocation.return_value(None)


def on_gtk_call(connection, sender, path, interface, method, parameters, invocation):
    global last
    if method == 'AddNotification':
        app_id, _id, notification = parameters.unpack()
        action = notification.get('default-action')
        last = (app_id, action)
        record(notification.get('title'), notification.get('body'), action)
    invocation.return_value(None)


def activate():
    if kind == 'freedesktop':
        bus.emit_signal(None, FREEDESKTOP_PATH, FREEDESKTOP, 'ActionInvoked',
                        GLib.Variant('(us)', (last, 'default')))
    else:
        app_id, action = last
        bus.call_sync(app_id, '/' + app_id.replace('.', '/'), 'org.freedesktop.Application',
                      'ActivateAction',
                      GLib.Variant('(sava{sv})', (action.removeprefix('app.'), [], {})),
                      None, Gio.DBusCallFlags.NONE, -1, None)
    bus.flush_sync(None)
    print('activated', flush=True)


def on_line(channel, condition):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    if line.strip() == 'activate':
        activate()
    return True


name, path, on_call = (FREEDESKTOP, FREEDESKTOP_PATH, on_freedesktop_call) if kind == 'freedesktop' \
    else (GTK, GTK_PATH, on_gtk_call)
node = Gio.DBusNodeInfo.new_for_xml(XML[kind])
bus.register_object(path, node.interfaces[0], on_call, None, None)
Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE,
                               lambda *_: print('ready', flush=True), lambda *_: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IO_IN | GLib.IO_HUP, on_line)
loop = GLib.MainLoop()
loop.run()
