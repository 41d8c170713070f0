// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHostAddress>
#include <QList>
#include <QString>

// Which of this computer's addresses a phone on the same network can most likely open, best
// first: private LAN addresses of real interfaces before those of container, bridge and VPN
// interfaces, IPv4 before IPv6, public addresses after private ones, link-local last.
namespace web {

struct InterfaceAddress {
    QString interfaceName; // "eth0", "wlp2s0", "docker0", ...
    QHostAddress address;
    bool up = true;
    bool running = true;
    bool loopback = false;
};

// True for interfaces made by containers, virtual machines and VPNs (docker, br-, veth, virbr,
// tun, tap, wg).
bool VirtualInterface(const QString& name);
// The usable addresses in order. Loopback addresses and those of interfaces that are down or
// not running are left out, and so are IPv6 link-local addresses, which a browser cannot open
// without naming the interface.
QList<QHostAddress> OrderedAddresses(const QList<InterfaceAddress>& addresses);
// The addresses of this computer's interfaces, for OrderedAddresses().
QList<InterfaceAddress> LocalAddresses();

// Whether anyone on the network can read the page served on `bind` (empty: every interface)
// with `token` (empty: none): no token, and an address other than this computer's own.
bool OpenToEveryone(const QString& bind, const QString& token);
// The sentence that says so, and what to do about it.
QString OpenToEveryoneText();

} // namespace web
