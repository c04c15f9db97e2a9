#!/usr/bin/env python3
"""A bad network between two games on one machine, for end-to-end tests.

Listens on 127.0.0.1:LISTEN and relays datagrams between the first client
that sends to it and 127.0.0.1:TARGET, both ways, each datagram late by
DELAY ms give or take up to JITTER ms (so that some overtake others), some
lost (LOSS), some sent twice (DUP, each copy late by its own draw), and some
held back REORDER_DELAY ms more (REORDER). Every draw comes from SEED.
Datagrams from anyone else are ignored; with FOLLOW, a new client takes
the place of the one before (as a router keeps one mapping for a game that
connects again), each with a back socket of its own.

Paths failing, timed from the first client datagram: at each REBIND_AT
second the back socket is replaced by one on a new port (the target then
hears the client from a new address, as after a NAT rebinding, and what it
sends to the old one is lost); from OUTAGE_AT for OUTAGE_FOR seconds every
datagram either way is lost.

It ends by itself after LIFETIME seconds (or on SIGTERM or SIGINT), and
then prints one line to stdout: datagrams and bytes each way, dropped,
duplicated and held back. A line on stderr says when it is listening.

Usage: udp_proxy.py --listen PORT --target PORT --lifetime SECONDS
                    [--delay MS] [--jitter MS] [--loss F] [--dup F]
                    [--reorder F] [--reorder-delay MS] [--seed N] [--follow]
                    [--rebind-at S]... [--outage-at S --outage-for S]
"""
import argparse
import heapq
import random
import select
import signal
import socket
import sys
import time

LOOPBACK = "127.0.0.1"
LARGEST_DATAGRAM = 65535


def fraction(text):
    value = float(text)
    if not 0.0 <= value <= 1.0:
        raise argparse.ArgumentTypeError(f"{text} is not between 0 and 1")
    return value


def port(text):
    value = int(text)
    if not 1 <= value <= 65535:
        raise argparse.ArgumentTypeError(f"{text} is not a port")
    return value


def milliseconds(text):
    value = float(text)
    if value < 0:
        raise argparse.ArgumentTypeError(f"{text} is negative")
    return value


def positive(text):
    value = float(text)
    if value <= 0:
        raise argparse.ArgumentTypeError(f"{text} is not positive")
    return value


def parse(argv):
    p = argparse.ArgumentParser(description="Relays UDP on the loopback with delay, jitter, loss and duplication.")
    p.add_argument("--listen", type=port, required=True, help="the port clients send to")
    p.add_argument("--target", type=port, required=True, help="the port datagrams are relayed to")
    p.add_argument("--lifetime", type=positive, required=True, help="seconds until it ends by itself")
    p.add_argument("--delay", type=milliseconds, default=0.0, help="mean one-way delay, ms")
    p.add_argument("--jitter", type=milliseconds, default=0.0, help="each delay varies by up to this, ms")
    p.add_argument("--loss", type=fraction, default=0.0, help="share of datagrams dropped")
    p.add_argument("--dup", type=fraction, default=0.0, help="share of datagrams sent twice")
    p.add_argument("--reorder", type=fraction, default=0.0, help="share of datagrams held back longer")
    p.add_argument("--reorder-delay", type=milliseconds, default=50.0, help="how much longer, ms")
    p.add_argument("--seed", type=int, default=1, help="seed of every random draw")
    p.add_argument("--follow", action="store_true", help="a new client takes the place of the one before")
    p.add_argument("--rebind-at", type=milliseconds, action="append", default=[],
                   help="seconds after the first datagram at which the target sees a new address")
    p.add_argument("--outage-at", type=milliseconds, default=None, help="seconds after the first datagram...")
    p.add_argument("--outage-for", type=milliseconds, default=0.0, help="...that every datagram is lost for")
    return p.parse_args(argv)


class Stop(Exception):
    """Raised by the signal handler, so that a wait in select() ends at once."""


class Direction:
    """What went one way: what arrived and what was sent on."""

    def __init__(self, name):
        self.name = name
        self.received = self.received_bytes = 0
        self.sent = self.sent_bytes = 0
        self.dropped = self.duplicated = self.held = 0

    def summary(self):
        return (f"{self.name} {self.received} datagrams {self.received_bytes} bytes in, "
                f"{self.sent} datagrams {self.sent_bytes} bytes out, "
                f"dropped {self.dropped}, duplicated {self.duplicated}, held {self.held}")


class Proxy:
    def __init__(self, args):
        self.args = args
        self.dice = random.Random(args.seed)
        # Clients talk to `front`; the target hears from `back`, so that
        # it sees one peer whoever the client is.
        self.front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.front.bind((LOOPBACK, args.listen))
        self.back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.back.bind((LOOPBACK, 0))
        self.target = (LOOPBACK, args.target)
        self.client = None
        self.pending = []  # (due, order, socket, address, bytes, direction)
        self.order = 0
        self.up = Direction("to target:")
        self.down = Direction("to client:")
        self.ignored = 0
        self.started = None  # when the first client datagram came
        self.rebinds = sorted(args.rebind_at)
        self.rebound = 0
        self.outage_lost = 0

    def delay_s(self):
        a = self.args
        d = a.delay + self.dice.uniform(-a.jitter, a.jitter)
        return max(0.0, d) / 1000.0

    def in_outage(self, now):
        a = self.args
        return (a.outage_at is not None and self.started is not None
                and a.outage_at <= now - self.started < a.outage_at + a.outage_for)

    def rebind_when_due(self, now):
        if self.started is None or not self.rebinds or now - self.started < self.rebinds[0]:
            return
        self.rebinds.pop(0)
        self.back.close()
        self.back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.back.bind((LOOPBACK, 0))
        self.rebound += 1

    def schedule(self, data, sock, address, direction, now):
        direction.received += 1
        direction.received_bytes += len(data)
        if self.in_outage(now):
            self.outage_lost += 1
            return
        if self.dice.random() < self.args.loss:
            direction.dropped += 1
            return
        copies = 1
        if self.dice.random() < self.args.dup:
            direction.duplicated += 1
            copies = 2
        for _ in range(copies):
            due = now + self.delay_s()
            if self.dice.random() < self.args.reorder:
                direction.held += 1
                due += self.args.reorder_delay / 1000.0
            self.order += 1
            heapq.heappush(self.pending, (due, self.order, sock, address, data, direction))

    def send_due(self, now):
        while self.pending and self.pending[0][0] <= now:
            _, _, sock, address, data, direction = heapq.heappop(self.pending)
            try:
                sock.sendto(data, address)
                direction.sent += 1
                direction.sent_bytes += len(data)
            except OSError:
                direction.dropped += 1  # nobody there (yet): as good as lost

    def receive(self, sock, now):
        try:
            data, source = sock.recvfrom(LARGEST_DATAGRAM)
        except OSError:
            return  # an ICMP error for an earlier datagram: nothing to read
        if sock is self.front:
            if self.started is None:
                self.started = now
            if self.client is None or (self.args.follow and source != self.client):
                if self.client is not None:  # a new client: a new mapping, from a new port
                    self.back.close()
                    self.back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    self.back.bind((LOOPBACK, 0))
                self.client = source
            if source != self.client:
                self.ignored += 1
                return
            self.schedule(data, self.back, self.target, self.up, now)
        else:
            if source != self.target or self.client is None:
                self.ignored += 1
                return
            self.schedule(data, self.front, self.client, self.down, now)

    def run(self):
        end = time.monotonic() + self.args.lifetime
        print(f"udp_proxy: listening on {LOOPBACK}:{self.args.listen}, relaying to {LOOPBACK}:{self.args.target}",
              file=sys.stderr, flush=True)
        while True:
            now = time.monotonic()
            if now >= end:
                break
            self.rebind_when_due(now)
            self.send_due(now)
            wake = end if not self.pending else min(end, self.pending[0][0])
            if self.rebinds and self.started is not None:
                wake = min(wake, self.started + self.rebinds[0])
            readable, _, _ = select.select([self.front, self.back], [], [], max(0.0, wake - now))
            now = time.monotonic()
            for sock in readable:
                self.receive(sock, now)

    def summary(self):
        return (f"udp_proxy: {self.up.summary()}; {self.down.summary()}; "
                f"dropped {self.up.dropped + self.down.dropped}, "
                f"duplicated {self.up.duplicated + self.down.duplicated}, "
                f"ignored {self.ignored}, undelivered {len(self.pending)}, "
                f"rebound {self.rebound}, lost in the outage {self.outage_lost}")


def main(argv):
    args = parse(argv)

    try:
        proxy = Proxy(args)
    except OSError as e:
        print(f"udp_proxy: cannot listen on {LOOPBACK}:{args.listen}: {e}", file=sys.stderr)
        return 1

    def on_signal(signum, frame):
        raise Stop()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    try:
        proxy.run()
    except Stop:
        pass
    finally:
        print(proxy.summary(), flush=True)
        proxy.front.close()
        proxy.back.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
