#!/usr/bin/env python3
"""A small Wayland compositor of the tests' own, speaking the wire protocol
over a Unix socket, that asks a client for what a real compositor would not:
many outputs, a configure larger than any picture, a keyboard that enters and
leaves the client's surfaces as fast as it can. It offers what the saver binds
(wl_compositor 4, wl_shm 1, xdg_wm_base 1, wl_output 3, wl_seat 5), answers
every sync, configures every toplevel on its first commit, sends each frame
callback's "done" and releases a buffer when the next one comes.

Usage: fake_compositor.py SOCKET [--outputs N] [--mode WxH] [--scale S]
       [--configure WxH] [--flicker]
  --configure WxH  the size every toplevel is configured at, in surface units
                   (default: the mode divided by the scale)
  --flicker        the keyboard enters each surface holding Escape, and leaves
                   and enters it again without a pause, also after the client
                   destroyed it
Runs until killed."""
import argparse
import array
import os
import select
import socket
import struct
import time

GLOBALS = [("wl_compositor", 4), ("wl_shm", 1), ("xdg_wm_base", 1), ("wl_seat", 5)]

# Requests that make an object: (interface, opcode) -> (index of the new id
# among the request's 32-bit words, the new object's interface).
MAKES = {
    ("wl_display", 0): (0, "wl_callback"),
    ("wl_display", 1): (0, "wl_registry"),
    ("wl_compositor", 0): (0, "wl_surface"),
    ("wl_compositor", 1): (0, "wl_region"),
    ("wl_shm", 0): (0, "wl_shm_pool"),
    ("wl_shm_pool", 0): (0, "wl_buffer"),
    ("wl_surface", 3): (0, "wl_callback"),
    ("xdg_wm_base", 1): (0, "xdg_positioner"),
    ("xdg_wm_base", 2): (0, "xdg_surface"),
    ("xdg_surface", 1): (0, "xdg_toplevel"),
    ("wl_seat", 0): (0, "wl_pointer"),
    ("wl_seat", 1): (0, "wl_keyboard"),
}
DESTROYS = {("wl_surface", 0), ("wl_buffer", 0), ("wl_shm_pool", 1), ("xdg_surface", 0),
            ("xdg_toplevel", 0), ("wl_keyboard", 0), ("wl_output", 0), ("wl_region", 0)}


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class Client:
    def __init__(self, sock, options):
        self.sock = sock
        self.options = options
        self.objects = {1: "wl_display"}
        self.data = b""
        self.serial = 0
        self.surfaces = {}  # wl_surface id -> {"xdg": id, "toplevel": id, "configured": bool}
        self.keyboards = []
        self.frames = {}  # wl_surface id -> frame callbacks asked since its last commit
        self.attached = {}  # wl_surface id -> the buffer attached and not yet released
        self.pending = {}  # wl_surface id -> the buffer attached since the last commit
        self.flicker = []  # surfaces the keyboard enters and leaves, destroyed ones too
        self.out = b""

    def send(self, target, opcode, payload=b""):
        self.out += struct.pack("<II", target, ((8 + len(payload)) << 16) | opcode) + payload

    def next_serial(self):
        self.serial += 1
        return self.serial

    def flush(self):
        while self.out:
            try:
                sent = self.sock.send(self.out)
            except BlockingIOError:
                return
            self.out = self.out[sent:]

    def receive(self):
        data, ancillary, _, _ = self.sock.recvmsg(65536, socket.CMSG_SPACE(28 * 4))
        for level, kind, payload in ancillary:
            if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                fds = array.array("i")
                fds.frombytes(payload[: len(payload) - len(payload) % fds.itemsize])
                for fd in fds:
                    os.close(fd)
        if not data:
            return False
        self.data += data
        while len(self.data) >= 8:
            target, word = struct.unpack_from("<II", self.data)
            size = word >> 16
            if len(self.data) < size:
                break
            self.handle(target, word & 0xFFFF, self.data[8:size])
            self.data = self.data[size:]
        return True

    def words(self, body):
        return struct.unpack_from("<%dI" % (len(body) // 4), body)

    def handle(self, target, opcode, body):
        interface = self.objects.get(target)
        if interface is None:
            return
        key = (interface, opcode)
        if key in MAKES:
            at, made = MAKES[key]
            self.objects[self.words(body)[at]] = made
        if key in DESTROYS:
            self.objects.pop(target, None)
        if key == ("wl_display", 0):
            callback = self.words(body)[0]
            self.send(callback, 0, struct.pack("<I", self.next_serial()))
            self.send(1, 1, struct.pack("<I", callback))  # delete_id
            self.objects.pop(callback, None)
        elif key == ("wl_display", 1):
            registry = self.words(body)[0]
            names = [(n + 1, name, version) for n, (name, version) in enumerate(GLOBALS)]
            names += [(100 + n, "wl_output", 3) for n in range(self.options.outputs)]
            for name, kind, version in names:
                self.send(registry, 0, struct.pack("<I", name) + string(kind) + struct.pack("<I", version))
        elif key == ("wl_registry", 0):
            name = self.words(body)[0]
            length = self.words(body)[1]
            kind = body[8 : 8 + length - 1].decode()
            offset = 8 + length + (-length % 4)
            _, new = struct.unpack_from("<II", body, offset)
            self.objects[new] = kind
            self.bound(kind, new)
        elif key == ("wl_seat", 1):
            self.keyboards.append(self.words(body)[0])
        elif key == ("wl_compositor", 0):
            self.surfaces[self.words(body)[0]] = {"xdg": None, "toplevel": None, "configured": False}
        elif key == ("xdg_wm_base", 2):
            xdg, surface = self.words(body)[:2]
            if surface in self.surfaces:
                self.surfaces[surface]["xdg"] = xdg
        elif key == ("xdg_surface", 1):
            for s in self.surfaces.values():
                if s["xdg"] == target:
                    s["toplevel"] = self.words(body)[0]
        elif key == ("wl_surface", 1):
            self.pending[target] = self.words(body)[0]
        elif key == ("wl_surface", 3):
            self.frames.setdefault(target, []).append(self.words(body)[0])
        elif key == ("wl_surface", 6):
            self.commit(target)
        elif key == ("wl_surface", 0):
            self.surfaces.pop(target, None)
        elif key == ("wl_buffer", 0):
            self.send(1, 1, struct.pack("<I", target))

    def bound(self, kind, new):
        options = self.options
        if kind == "wl_output":
            width, height = options.mode
            self.send(new, 0, struct.pack("<iiiii", 0, 0, 300, 200, 0) + string("fake") + string("fake") + struct.pack("<i", 0))
            self.send(new, 1, struct.pack("<Iiii", 3, width, height, 60000))
            self.send(new, 3, struct.pack("<i", options.scale))
            self.send(new, 2)
        elif kind == "wl_seat":
            self.send(new, 0, struct.pack("<I", 2))  # a keyboard

    def commit(self, surface):
        s = self.surfaces.get(surface)
        if s and s["toplevel"] and not s["configured"]:
            s["configured"] = True
            width, height = self.options.configure
            self.send(s["toplevel"], 0, struct.pack("<iiI", width, height, 0))
            self.send(s["xdg"], 0, struct.pack("<I", self.next_serial()))
        if surface in self.pending:
            old = self.attached.get(surface)
            if old is not None and old != self.pending[surface] and old in self.objects:
                self.send(old, 0)  # release
            self.attached[surface] = self.pending.pop(surface)
            if self.options.flicker and surface not in self.flicker:
                self.flicker.append(surface)
        for callback in self.frames.pop(surface, []):
            self.send(callback, 0, struct.pack("<I", int(time.monotonic() * 1000) & 0xFFFFFFFF))
            self.send(1, 1, struct.pack("<I", callback))

    def flick(self):
        if len(self.out) > 65536:  # the client is not reading: no more for now
            return
        for keyboard in self.keyboards:
            for surface in self.flicker:
                self.send(keyboard, 1, struct.pack("<II", self.next_serial(), surface) + struct.pack("<I", 4) + struct.pack("<I", 1))
                self.send(keyboard, 2, struct.pack("<II", self.next_serial(), surface))
                self.send(keyboard, 1, struct.pack("<II", self.next_serial(), surface) + struct.pack("<I", 4) + struct.pack("<I", 1))


def size(text):
    width, height = text.split("x")
    return int(width), int(height)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("socket")
    parser.add_argument("--outputs", type=int, default=1)
    parser.add_argument("--mode", type=size, default=(640, 480))
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--configure", type=size)
    parser.add_argument("--flicker", action="store_true")
    options = parser.parse_args()
    if options.configure is None:
        options.configure = (options.mode[0] // options.scale, options.mode[1] // options.scale)
    server = socket.socket(socket.AF_UNIX)
    server.bind(options.socket + ".new")
    server.listen(64)
    os.rename(options.socket + ".new", options.socket)
    clients = {}
    while True:
        ready, _, _ = select.select([server] + list(clients), [], [], 0.001 if options.flicker else 1)
        for sock in ready:
            if sock is server:
                accepted, _ = server.accept()
                accepted.setblocking(False)
                clients[accepted] = Client(accepted, options)
                continue
            try:
                going = clients[sock].receive()
            except (ConnectionError, BlockingIOError):
                going = False
            if not going:
                del clients[sock]
                sock.close()
        for client in list(clients.values()):
            if options.flicker:
                client.flick()
            try:
                client.flush()
            except OSError:
                del clients[client.sock]
                client.sock.close()


if __name__ == "__main__":
    main()
