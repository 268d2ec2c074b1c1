"""A scripted IMAP peer for the tests and benchmarks that need what a real
server will not do on demand."""
import socket
import socketserver
import threading


class ScriptedImap:
    """An IMAP server of the test's own on 127.0.0.1, in plain text, for what
    Dovecot will not do: list a mailbox whose name is not UTF-8, serve
    messages made to measure. Every login is accepted; each connection is
    served by a thread of its own. The mailboxes are {name bytes: [message
    text or bytes]}, UIDs counted from 1 in each, fetched as header sections
    or whole (BODY.PEEK[] or RFC822); `commands` keeps every command
    received, without its tag."""

    def __init__(self, mailboxes):
        self.mailboxes = mailboxes
        self.commands = []
        self.connections = []
        peer = self

        class Connection(socketserver.StreamRequestHandler):
            def handle(self):
                peer.connections.append(self.connection)
                peer.serve(self.rfile, self.wfile)

        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Connection)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever)
        self.thread.start()

    def stop(self):
        """Stops listening, ends the connections still open and waits for
        their threads."""
        self.server.shutdown()
        for connection in self.connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass  # closed already
        self.server.server_close()
        self.thread.join()

    @staticmethod
    def quoted(name):
        return b'"' + name.replace(b"\\", b"\\\\").replace(b'"', b'\\"') + b'"'

    @staticmethod
    def unquoted(text):
        if not text.startswith(b'"'):
            return text
        out, escaped = bytearray(), False
        for byte in text[1:-1]:
            if byte == ord("\\") and not escaped:
                escaped = True
                continue
            out.append(byte)
            escaped = False
        return bytes(out)

    @staticmethod
    def uids(uid_set):
        out = set()
        for part in uid_set.split(b","):
            first, _, last = part.partition(b":")
            out.update(range(int(first), int(last or first) + 1))
        return out

    def serve(self, rfile, wfile):
        selected = None
        wfile.write(b"* OK [CAPABILITY IMAP4rev1] scripted server ready\r\n")
        while line := rfile.readline():
            tag, _, command = line.rstrip(b"\r\n").partition(b" ")
            self.commands.append(command)
            untagged, completion = b"", b"OK done"
            if command.startswith(b"LOGIN "):
                completion = b"OK logged in"
            elif command == b"CAPABILITY":
                untagged = b"* CAPABILITY IMAP4rev1\r\n"
            elif command == b'LIST "" *':
                untagged = b"".join(b'* LIST (\\HasNoChildren) "/" ' + self.quoted(name) + b"\r\n"
                                    for name in self.mailboxes)
            elif command.startswith(b"EXAMINE "):
                selected = self.unquoted(command[len(b"EXAMINE "):])
                if selected in self.mailboxes:
                    untagged = b"* %d EXISTS\r\n" % len(self.mailboxes[selected])
                    completion = b"OK [READ-ONLY] examined"
                else:
                    selected, completion = None, b"NO no such mailbox"
            elif command == b"UID SEARCH ALL" and selected is not None:
                untagged = b"* SEARCH" + b"".join(b" %d" % uid
                                                  for uid in range(1, len(self.mailboxes[selected]) + 1)) + b"\r\n"
            elif command.startswith(b"UID FETCH ") and selected is not None and command.endswith(
                    (b" (FLAGS BODY.PEEK[HEADER])", b" (FLAGS BODY.PEEK[])", b" RFC822")):
                whole = not command.endswith(b"[HEADER])")
                asked = self.uids(command.split(b" ")[2])
                for uid, message in enumerate(self.mailboxes[selected], 1):
                    if uid not in asked:
                        continue
                    message = message.encode() if isinstance(message, str) else message
                    if not whole:
                        message = message.split(b"\r\n\r\n", 1)[0] + b"\r\n\r\n"
                    section = b"RFC822" if command.endswith(b"RFC822") else b"FLAGS () BODY[]" if whole \
                        else b"FLAGS () BODY[HEADER]"
                    wfile.write(b"* %d FETCH (UID %d %s {%d}\r\n" % (uid, uid, section, len(message)))
                    wfile.write(message + b")\r\n")
            elif command == b"LOGOUT":
                wfile.write(b"* BYE logging out\r\n" + tag + b" OK bye\r\n")
                return
            else:
                completion = b"BAD unknown command"
            wfile.write(untagged + tag + b" " + completion + b"\r\n")
