#!/usr/bin/env python3
"""Plays a print spooler on a Unix socket, well or badly, for the spooler client's tests.

usage: fake_spooler.py SOCKET FOLDER

Answers IPP requests (Get-Printer-Attributes, CUPS-Get-Default, Create-Job,
Send-Document, Cancel-Job) over HTTP. What a request meets depends on the queue it
names (for CUPS-Get-Default, on the --default name):

  pclq, rawq, pdfq, a4q, legalq, a5q,     printers (see PRINTERS; marginq's medium has
  marginq                                 margins, see MARGINS)
  pclclass, mixclass, emptyclass, ...     classes of those printers (see CLASSES)
  status-NNN                              an HTTP status NNN with no body
  drip-MS                                 a valid answer, one byte every MS milliseconds
  flood                                   a status line, then header lines without end
  continues                               "100 Continue" without end
  silent                                  reads the request, never answers
  stall                                   stops reading, never answers
  refuse, shout                           an IPP error with its status message (shout's
                                          holds control bytes)
  doc-BEHAVIOUR                           a printer whose Send-Document meets BEHAVIOUR
  late-QUEUE                              QUEUE, whose Create-Job is answered only once
                                          FOLDER/go exists
  throttle-KBS                            a PDF printer that reads a document at KBS
                                          kilobytes a second

The default queue is the name in FOLDER/default (pclq without it). The document of a
job on queue Q is stored in FOLDER/Q.doc; each request adds a line "OPERATION QUEUE"
(the operation in hexadecimal) to FOLDER/requests, and the path of its request line to
FOLDER/paths. While FOLDER/hang-up exists, every connection is closed as soon as it is
accepted; while FOLDER/plain exists, no request is first answered "100 Continue".
Runs until it is killed.
"""
import os
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse

OCTET = "application/octet-stream"
PRINTERS = {
    # name: (make and model, document formats, media-default)
    "pclq": ("Office Laser", [OCTET, "application/vnd.hp-pcl"], "na_letter_8.5x11in"),
    "rawq": ("Local Raw Printer", [OCTET], "na_letter_8.5x11in"),
    "pdfq": ("Generic PDF Printer", [OCTET, "application/pdf", "text/plain"], "na_letter_8.5x11in"),
    "a4q": ("Generic PDF Printer", [OCTET, "application/pdf"], "iso_a4_210x297mm"),
    "legalq": ("Generic PDF Printer", [OCTET, "application/pdf"], "na_legal_8.5x14in"),
    "a5q": ("Generic PDF Printer", [OCTET, "application/pdf"], "iso_a5_148x210mm"),
    "nomediaq": ("Generic PDF Printer", [OCTET, "application/pdf"], None),
    "marginq": ("Generic PDF Printer", [OCTET, "application/pdf"], "na_letter_8.5x11in"),
}
# media-col-default margins (hundredths of a millimetre: top, bottom, left, right).
MARGINS = {"marginq": (1270, 1016, 635, 0)}
CLASSES = {
    # name: members (a class itself reports the generic formats)
    "pclclass": ["pclq", "rawq"],
    "mixclass": ["pclq", "pdfq"],
    "emptyclass": [],
    "lostclass": ["pclq", "nosuchq"],
    "slowclass": ["pclq", "drip-300"],
    "marginclass": ["marginq", "pdfq"],
}
GET_PRINTER_ATTRIBUTES, CREATE_JOB, SEND_DOCUMENT, CANCEL_JOB = 0x000B, 0x0005, 0x0006, 0x0008
CUPS_GET_DEFAULT = 0x4001
REASONS = {200: "OK", 201: "Created", 204: "No Content", 301: "Moved Permanently",
           302: "Found", 303: "See Other", 304: "Not Modified", 307: "Temporary Redirect",
           308: "Permanent Redirect"}

lock = threading.Lock()


def attribute(tag, name, values):
    out = b""
    for i, value in enumerate(values):
        data = struct.pack(">i", value) if isinstance(value, int) else value.encode()
        label = name.encode() if i == 0 else b""
        out += struct.pack(">BH", tag, len(label)) + label + struct.pack(">H", len(data)) + data
    return out


def collection(name, members):
    """A collection attribute of integer members."""
    out = struct.pack(">BH", 0x34, len(name)) + name.encode() + struct.pack(">H", 0)
    for member, value in members:
        out += struct.pack(">BHH", 0x4A, 0, len(member)) + member.encode()
        out += struct.pack(">BHH", 0x21, 0, 4) + struct.pack(">i", value)
    return out + struct.pack(">BHH", 0x37, 0, 0)


def ipp_message(status, request_id, groups):
    out = struct.pack(">BBHi", 2, 0, status, request_id)
    out += b"\x01" + attribute(0x47, "attributes-charset", ["utf-8"])
    out += attribute(0x48, "attributes-natural-language", ["en"])
    for tag, attributes in groups:
        out += (b"" if tag == 0x01 else bytes([tag])) + b"".join(attributes)
    return out + b"\x03"


def printer_groups(name):
    if name in CLASSES:
        members = CLASSES[name]
        attributes = [attribute(0x42, "printer-name", [name]),
                      attribute(0x41, "printer-make-and-model", ["Local Printer Class"]),
                      attribute(0x49, "document-format-supported", [OCTET, "application/pdf"]),
                      attribute(0x44, "media-default", ["na_letter_8.5x11in"]),
                      attribute(0x21, "printer-type", [0x0001 | 0x0004])]
        if members:
            attributes.append(attribute(0x42, "member-names", members))
        return [(0x04, attributes)]
    make, formats, media = PRINTERS[name]
    attributes = [attribute(0x42, "printer-name", [name]),
                  attribute(0x41, "printer-make-and-model", [make]),
                  attribute(0x49, "document-format-supported", formats),
                  attribute(0x21, "printer-type", [0x0004])]
    if media:
        attributes.append(attribute(0x44, "media-default", [media]))
    if name in MARGINS:
        sides = ("media-top-margin", "media-bottom-margin", "media-left-margin",
                 "media-right-margin")
        attributes.append(collection("media-col-default", list(zip(sides, MARGINS[name]))))
    return [(0x04, attributes)]


class Body:
    """The request body, by Content-Length or chunked."""

    def __init__(self, reader, headers):
        self.reader = reader
        self.chunked = "chunked" in headers.get("transfer-encoding", "").lower()
        self.left = int(headers.get("content-length", "0") or 0)
        self.done = False

    def read(self, count):
        out = b""
        while len(out) < count and not self.done:
            if self.left == 0:
                if not self.chunked:
                    self.done = True
                    break
                line = self.reader.readline()
                if line.strip() == b"" and out == b"":
                    line = self.reader.readline()
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.reader.readline()
                    self.done = True
                    break
                self.left = size
            piece = self.reader.read(min(self.left, count - len(out)))
            if not piece:
                self.done = True
                break
            self.left -= len(piece)
            if self.left == 0 and self.chunked:
                self.reader.readline()
            out += piece
        return out

    def rest(self):
        out = b""
        while not self.done:
            out += self.read(65536)
        return out


def read_ipp(body):
    """The request's operation, id and attributes {name: [values]} (values as bytes)."""
    head = body.read(8)
    if len(head) < 8:
        return None
    _, _, operation, request_id = struct.unpack(">BBHi", head)
    attributes = {}
    name = None
    while True:
        tag = body.read(1)
        if not tag or tag[0] == 0x03:
            break
        if tag[0] < 0x10:
            continue
        length = struct.unpack(">H", body.read(2))[0]
        label = body.read(length).decode()
        size = struct.unpack(">H", body.read(2))[0]
        value = body.read(size)
        if label:
            name = label
            attributes[name] = []
        attributes[name].append(value)
    return operation, request_id, attributes


def queue_of(attributes):
    uri = attributes.get("printer-uri", [b""])[0].decode()
    return urllib.parse.unquote(uri.rsplit("/", 1)[-1])


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        if os.path.exists(os.path.join(self.server.folder, "hang-up")):
            return
        try:
            while self.one_request():
                pass
        except (OSError, ValueError, struct.error):
            pass

    def send(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def answer(self, status, message):
        self.send(b"HTTP/1.1 %d %s\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n"
                  % (status, REASONS.get(status, "Other").encode(), len(message)) + message)

    def one_request(self):
        line = self.rfile.readline()
        if not line:
            return False
        headers = {}
        while True:
            header = self.rfile.readline()
            if header in (b"\r\n", b"\n", b""):
                break
            key, _, value = header.decode().partition(":")
            headers[key.strip().lower()] = value.strip()
        with lock, open(os.path.join(self.server.folder, "paths"), "ab") as log:
            log.write(line.split(b" ")[1] + b"\n")
        plain = os.path.exists(os.path.join(self.server.folder, "plain"))
        if "100-continue" in headers.get("expect", "").lower() and not plain:
            self.send(b"HTTP/1.1 100 Continue\r\n\r\n")
        body = Body(self.rfile, headers)
        request = read_ipp(body)
        if request is None:
            return False
        operation, request_id, attributes = request
        name = self.default() if operation == CUPS_GET_DEFAULT else queue_of(attributes)
        with lock, open(os.path.join(self.server.folder, "requests"), "a") as log:
            log.write("%04x %s\n" % (operation, name))
        behaviour = name
        if name.startswith("doc-"):
            behaviour = name[4:] if operation == SEND_DOCUMENT else "pclq"
        if name.startswith("late-"):
            behaviour = name[5:]
            go = os.path.join(self.server.folder, "go")
            while operation == CREATE_JOB and not os.path.exists(go):
                time.sleep(0.005)
        return self.behave(behaviour, request_id, body, operation, name)

    def default(self):
        try:
            with open(os.path.join(self.server.folder, "default")) as named:
                return named.read().strip()
        except OSError:
            return "pclq"

    def behave(self, name, request_id, body, operation, queue):
        if name.startswith("status-"):
            body.rest()
            status = int(name[7:])
            location = b"Location: /printers/elsewhere\r\n" if 300 <= status < 400 else b""
            self.send(b"HTTP/1.1 %d %s\r\n%sContent-Length: 0\r\n\r\n"
                      % (status, REASONS.get(status, "Other").encode(), location))
            return True
        if name == "silent":
            while self.rfile.read(1):
                pass
            return False
        if name == "stall":
            while True:
                time.sleep(60)
        if name == "flood":
            body.rest()
            self.send(b"HTTP/1.1 200 OK\r\n")
            while True:
                self.send(b"X-Filler: " + b"x" * 60 + b"\r\n")
        if name == "continues":
            body.rest()
            while True:
                self.send(b"HTTP/1.1 100 Continue\r\n\r\n")
        if name in ("refuse", "shout"):
            body.rest()
            message = "The printer is stopped." if name == "refuse" else "Stopped\033[2J\a now\x7f"
            self.answer(200, ipp_message(0x0507, request_id, [
                (0x01, [attribute(0x41, "status-message", [message])])]))
            return True
        message = self.reply(name, request_id, body, operation, queue)
        if name.startswith("drip-"):
            pause = int(name[5:]) / 1000.0
            head = b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n" % len(message)
            for byte in head + message:
                self.send(bytes([byte]))
                time.sleep(pause)
            return True
        self.answer(200, message)
        return True

    def reply(self, name, request_id, body, operation, queue):
        if name.startswith("throttle-") and operation == SEND_DOCUMENT:
            rate = int(name[9:]) * 1024
            data = b""
            while not body.done:
                data += body.read(rate // 20)
                time.sleep(0.05)
        else:
            data = body.rest()
        if operation == CUPS_GET_DEFAULT:
            return ipp_message(0, request_id, [(0x04, [attribute(0x42, "printer-name", [name])])])
        known = "pdfq" if name.startswith(("drip-", "throttle-")) else name
        if known not in PRINTERS and known not in CLASSES:
            return ipp_message(0x0406, request_id, [
                (0x01, [attribute(0x41, "status-message", ["The printer or class does not exist."])])])
        if operation == SEND_DOCUMENT:
            with open(os.path.join(self.server.folder, queue + ".doc"), "wb") as out:
                out.write(data)
        if operation in (CREATE_JOB, SEND_DOCUMENT, CANCEL_JOB):
            return ipp_message(0, request_id, [(0x02, [attribute(0x21, "job-id", [7])])])
        return ipp_message(0, request_id, printer_groups(known))


class Server(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
    daemon_threads = True


def main():
    path, folder = sys.argv[1], sys.argv[2]
    server = Server(path + ".tmp", Handler)
    server.folder = folder
    os.rename(path + ".tmp", path)
    server.serve_forever()


if __name__ == "__main__":
    main()
