#!/usr/bin/env python3
"""The network lab's own UDP probe, to check that the lab's routers behave as
their kind says: which outside address and port a home's socket is given
towards each destination, whose datagrams come back through, and whether a
mapped port lets a stranger in.

  probe.py reflect --lifetime S ADDR:PORT...
      The reflector, on a server's addresses. A datagram "ask" to any of its
      sockets is answered "seen IP:PORT" (the sender as the reflector saw it)
      from that socket, and "stranger ADDR:PORT" from each of the others, to
      the same sender: a router that filters by address and port lets only
      the first through. A datagram "poke IP:PORT" makes the last socket send
      "poked" to IP:PORT; "answer" is answered "heard-from IP:PORT", the
      sender as seen. Ends after S seconds.

  probe.py ask --port P --wait S TARGET...
      From local UDP port P, "ask" to each TARGET (three tries, a second
      apart, until it answers); then, S seconds more for strangers. Prints
      "seen TARGET IP:PORT" for each answer, "stranger ADDR:PORT" for each
      other socket heard, and "round-trip MS", the shortest time from an ask
      to its answer.

  probe.py poked --port P --reflector ADDR:PORT --at IP:PORT --wait S
      Listens on local UDP port P and asks the reflector, from another
      socket, to poke IP:PORT (this home's outside address and a port mapped
      to P); prints "poked" when that reached P within S seconds, "nothing"
      otherwise. A poke that came is answered from P, and the reflector's
      word on where the answer came from printed: "answered-from IP:PORT".

  probe.py send --to ADDR:PORT
      One datagram; prints "sent" or the error (a host with no route).
"""
import argparse
import select
import socket
import sys
import time


def address(text):
    host, port = text.rsplit(":", 1)
    return host, int(port)


def udp(bind=("0.0.0.0", 0)):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(bind)
    return s


def reflect(args):
    socks = [udp(address(a)) for a in args.bind]
    names = {s: "%s:%d" % s.getsockname() for s in socks}
    end = time.monotonic() + args.lifetime
    print("reflecting on", " ".join(names.values()), flush=True)
    while time.monotonic() < end:
        ready, _, _ = select.select(socks, [], [], 1.0)
        for s in ready:
            data, sender = s.recvfrom(2048)
            if data == b"ask":
                s.sendto(b"seen %s:%d" % (sender[0].encode(), sender[1]), sender)
                for other in socks:
                    if other is not s:
                        other.sendto(b"stranger " + names[other].encode(), sender)
            elif data == b"answer":
                s.sendto(b"heard-from %s:%d" % (sender[0].encode(), sender[1]), sender)
            elif data.startswith(b"poke "):
                try:
                    socks[-1].sendto(b"poked", address(data[5:].decode()))
                except (ValueError, OSError) as e:
                    print("cannot poke %r: %s" % (data, e), flush=True)


def ask(args):
    s = udp(("0.0.0.0", args.port))
    targets = [address(t) for t in args.targets]
    seen, strangers, best = {}, [], None
    sent_at = {}
    for attempt in range(3):
        for t in targets:
            if t not in seen:
                sent_at[t] = time.monotonic()
                s.sendto(b"ask", t)
        until = time.monotonic() + 1.0
        while len(seen) < len(targets) and time.monotonic() < until:
            ready, _, _ = select.select([s], [], [], max(0.0, until - time.monotonic()))
            if not ready:
                break
            data, sender = s.recvfrom(2048)
            if data.startswith(b"seen ") and sender in targets and sender not in seen:
                seen[sender] = data[5:].decode()
                rtt = (time.monotonic() - sent_at[sender]) * 1000
                best = rtt if best is None else min(best, rtt)
            elif data.startswith(b"stranger "):
                strangers.append(data[9:].decode())
        if len(seen) == len(targets):
            break
    until = time.monotonic() + args.wait
    while time.monotonic() < until:
        ready, _, _ = select.select([s], [], [], max(0.0, until - time.monotonic()))
        if ready:
            data, _ = s.recvfrom(2048)
            if data.startswith(b"stranger "):
                strangers.append(data[9:].decode())
    for t in targets:
        print("seen %s:%d %s" % (t[0], t[1], seen.get(t, "nothing")))
    for name in sorted(set(strangers)):
        print("stranger", name)
    if best is not None:
        print("round-trip %.1f" % best)


def poked(args):
    listener = udp(("0.0.0.0", args.port))
    asker = udp()
    until = time.monotonic() + args.wait
    while time.monotonic() < until:
        asker.sendto(b"poke " + args.at.encode(), address(args.reflector))
        ready, _, _ = select.select([listener], [], [], min(0.5, max(0.0, until - time.monotonic())))
        if not ready:
            continue
        data, poker = listener.recvfrom(2048)
        if data == b"poked":
            print("poked")
            for _ in range(3):
                listener.sendto(b"answer", poker)
                ready, _, _ = select.select([listener], [], [], 1.0)
                if ready:
                    data, _ = listener.recvfrom(2048)
                    if data.startswith(b"heard-from "):
                        print("answered-from", data[11:].decode())
                        return
            return
    print("nothing")


def send(args):
    s = udp()
    try:
        s.sendto(b"hello", address(args.to))
        print("sent")
    except OSError as e:
        print("error", e.strerror)


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="command", required=True)
    r = sub.add_parser("reflect")
    r.add_argument("--lifetime", type=float, required=True)
    r.add_argument("bind", nargs="+")
    a = sub.add_parser("ask")
    a.add_argument("--port", type=int, required=True)
    a.add_argument("--wait", type=float, default=0.5)
    a.add_argument("targets", nargs="+")
    k = sub.add_parser("poked")
    k.add_argument("--port", type=int, required=True)
    k.add_argument("--reflector", required=True)
    k.add_argument("--at", required=True)
    k.add_argument("--wait", type=float, default=3.0)
    s = sub.add_parser("send")
    s.add_argument("--to", required=True)
    args = p.parse_args()
    {"reflect": reflect, "ask": ask, "poked": poked, "send": send}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
