// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebAddresses.h"

#include <QNetworkInterface>

#include <algorithm>
#include <tuple>

namespace web {
namespace {

// Covers the three private IPv4 blocks and IPv6 unique-local addresses (fc00::/7). The subnets are
// parsed once, on the first call.
bool PrivateAddress(const QHostAddress& address) {
    static const QList<QPair<QHostAddress, int>> ranges{
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("fc00::/7"))};
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const auto& range) { return address.isInSubnet(range); });
}

} // namespace

bool VirtualInterface(const QString& name) {
    // The prefixes are compared case-sensitively at the start of the name, so "wg0" and "tun0"
    // match while "eth0" and "wlan0" do not.
    static const char* const prefixes[] = {"docker", "br-", "veth", "virbr", "tun", "tap", "wg"};
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](const char* prefix) { return name.startsWith(QLatin1String(prefix)); });
}

QList<QHostAddress> OrderedAddresses(const QList<InterfaceAddress>& addresses) {
    struct Ranked {
        std::tuple<bool, bool, bool, bool> rank; // false sorts first
        QHostAddress address;
    };
    QList<Ranked> usable;
    for (const InterfaceAddress& candidate : addresses) {
        QHostAddress address = candidate.address;
        const bool ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
        // Down, stopped or loopback interfaces, null and loopback addresses, IPv6 link-local
        // addresses and other protocols are dropped. IPv4 link-local (169.254.x.x) is kept, but
        // ranked last.
        if (!candidate.up || !candidate.running || candidate.loopback || address.isNull() ||
            address.isLoopback() || (ipv6 && address.isLinkLocal()) ||
            (address.protocol() != QAbstractSocket::IPv4Protocol && !ipv6))
            continue;
        // The scope id is cleared so that one address reported by two entries compares equal. The
        // first entry seen is kept, along with its interface name.
        address.setScopeId(QString());
        if (std::any_of(usable.begin(), usable.end(),
                        [&](const Ranked& seen) { return seen.address == address; }))
            continue;
        usable.append({{address.isLinkLocal(), VirtualInterface(candidate.interfaceName),
                        !PrivateAddress(address), ipv6},
                       address});
    }
    // A stable sort keeps the interfaces' order among addresses of equal rank.
    std::stable_sort(usable.begin(), usable.end(),
                     [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    QList<QHostAddress> out;
    for (const Ranked& ranked : usable)
        out << ranked.address;
    return out;
}

QList<InterfaceAddress> LocalAddresses() {
    QList<InterfaceAddress> out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            out.append({interface.name(), entry.ip(), flags.testFlag(QNetworkInterface::IsUp),
                        flags.testFlag(QNetworkInterface::IsRunning),
                        flags.testFlag(QNetworkInterface::IsLoopBack)});
    }
    return out;
}

bool OpenToEveryone(const QString& bind, const QString& token) {
    // Any non-blank token closes the page to those without it, whatever the bind address.
    if (!token.trimmed().isEmpty())
        return false;
    const QHostAddress address(bind.trimmed());
    return bind.trimmed().isEmpty() || !address.isLoopback();
}

QString OpenToEveryoneText() {
    return QStringLiteral("Anyone on the network can read the page: set \"WebToken:\" to ask "
                          "for a token, or \"WebBind: 127.0.0.1\" to keep it on this computer.");
}

} // namespace web
