#!/usr/bin/env python3
"""Plays a network printer's raw port: keeps the bytes of each connection in a file.

usage: spooler_listener.py FOLDER
Listens on 127.0.0.1 at a free port, writes the port to FOLDER/port, and stores the
bytes of the n-th connection in FOLDER/job-n.bin; FOLDER/job-n.done appears when that
connection has ended. Runs until it is killed.
"""
import os
import socket
import sys


def main() -> None:
    folder = sys.argv[1]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    count = 0
    while True:
        connection, _ = server.accept()
        count += 1
        name = os.path.join(folder, "job-%d" % count)
        with connection, open(name + ".bin", "wb") as out:
            while True:
                data = connection.recv(65536)
                if not data:
                    break
                out.write(data)
        open(name + ".done", "w").close()


if __name__ == "__main__":
    main()
