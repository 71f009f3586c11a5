"""Real queues for the batch tests: a throw-away Redis (or Valkey) server on
a loopback port, worker processes, and a small client of the server's
protocol for looking at and setting up what the tests need."""
import os
import pathlib
import resource
import shutil
import signal
import socket
import subprocess
import sysconfig
import tempfile
import time

WORKER = pathlib.Path(sysconfig.get_paths()["scripts"]) / "tavrix-batch-worker"


def wait_for(predicate, timeout=20.0, interval=0.02, what="condition"):
    """Polls `predicate` until it returns a true value; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


class Resp:
    """A minimal client of the Redis protocol (for test set-up only)."""

    def __init__(self, port, db=0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.buf = b""
        if db:
            self.call("SELECT", db)

    def close(self):
        self.sock.close()

    def call(self, *args):
        out = [b"*%d\r\n" % len(args)]
        for a in args:
            a = a if isinstance(a, bytes) else str(a).encode()
            out.append(b"$%d\r\n%s\r\n" % (len(a), a))
        self.sock.sendall(b"".join(out))
        return self._reply()

    def _line(self):
        while b"\r\n" not in self.buf:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("server closed the connection")
            self.buf += chunk
        line, self.buf = self.buf.split(b"\r\n", 1)
        return line

    def _exact(self, n):
        while len(self.buf) < n + 2:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("server closed the connection")
            self.buf += chunk
        data, self.buf = self.buf[:n], self.buf[n + 2:]
        return data

    def _reply(self):
        line = self._line()
        kind, rest = line[:1], line[1:]
        if kind == b"+":
            return rest.decode()
        if kind == b"-":
            raise RuntimeError(rest.decode())
        if kind == b":":
            return int(rest)
        if kind == b"$":
            n = int(rest)
            return None if n < 0 else self._exact(n)
        if kind == b"*":
            n = int(rest)
            return None if n < 0 else [self._reply() for _ in range(n)]
        raise ValueError(f"unexpected reply {line!r}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class RedisServer:
    """A private server: loopback only, nothing saved, stopped at the end."""

    def __init__(self):
        exe = shutil.which("redis-server") or shutil.which("valkey-server")
        if not exe:
            raise RuntimeError("no redis-server or valkey-server on PATH: `make test` installs one "
                               "(tools/install_redis.sh)")
        self.dir = tempfile.mkdtemp(prefix="tavrix-redis-")
        self.port = free_port()
        self.proc = subprocess.Popen(
            [exe, "--port", str(self.port), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no",
             "--databases", "1000", "--dir", self.dir, "--logfile", os.path.join(self.dir, "server.log")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.next_db = 1

        def up():
            try:
                c = Resp(self.port)
                ok = c.call("PING") == "PONG"
                c.close()
                return ok
            except OSError:
                if self.proc.poll() is not None:
                    raise RuntimeError(f"{exe} exited at start with {self.proc.returncode}")
                return False

        wait_for(up, timeout=20, what="the Redis server to start")

    def new_db(self):
        """A database of its own for one test: no test sees another's queue."""
        db = self.next_db
        self.next_db += 1
        return db

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Worker:
    """One worker process with its own log file."""

    def __init__(self, manager, log, *args, address_space=None, env=None):
        self.log = pathlib.Path(log)

        def limit():              # the worker's address space, in bytes
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))

        self.proc = subprocess.Popen([str(WORKER), "--manager", manager, "--log", str(self.log), *args],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, preexec_fn=limit if address_space else None,
                                     env={**os.environ, **env} if env else None)
        wait_for(lambda: self.log.exists() and " started on " in self.log.read_text()
                 or self.proc.poll() is not None, what="the worker to start")
        if self.proc.poll() is not None:
            raise RuntimeError(f"worker failed: {self.proc.stderr.read().decode()} {self.text()}")

    def text(self):
        return self.log.read_text() if self.log.exists() else ""

    def name(self):
        """The worker's name, as its log lines give it."""
        return self.text().split("\n", 1)[0].split(" ")[2].rstrip(":")

    def count(self, word, bid):
        return self.text().count(f": {word} {bid}")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()

    def signal_stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.kill()
        if self.proc.stderr:
            self.proc.stderr.close()


def stop_directory_workers(root):
    """Stops the workers that submits started on the directory queue `root`
    (their names hold their process IDs)."""
    workers = pathlib.Path(root) / "workers"
    if not workers.is_dir():
        return
    for lock in workers.glob("*.lock"):
        parts = lock.stem.rsplit("-", 2)
        if len(parts) == 3 and parts[1].isdigit():
            try:
                os.kill(int(parts[1]), signal.SIGTERM)
            except ProcessLookupError:
                pass

