// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "prefs/Networks.h"
#include "uploads/UploadRequest.h"
#include "uploads/UploadWind.h"
#include "wind/WindUnits.h"

#include <QString>

#include <optional>

// One network's settings, as the preferences hold them, and the station details it may need.
struct UploadSettings {
    bool enabled = false;
    QString station;  // station id, uid or call sign
    QString password; // password or key: only ever sent to this network
    int interval = 0; // seconds
    QString url;      // the network's address (for APRS-IS "host:port")
    double latitude = 0;
    double longitude = 0;
    bool havePosition = false;
};

// One wind or weather network: how it wants the wind (fields, units, rounding, calm) and how to
// read its answer; its names, keys, defaults and limits are its row of the networks' list
// (prefs/Networks.h). Plain code: no event loop.
class UploadNetwork {
public:
    explicit UploadNetwork(const settings::NetworkRow& row) : pRow(row) {}
    virtual ~UploadNetwork() = default;

    const settings::NetworkRow& Row() const { return pRow; }
    QString Name() const { return pRow.Name(); }                  // for people: "Windguru"
    QString Key() const { return QString::fromLatin1(pRow.key); } // "windguru"
    QString DefaultUrl() const { return QString::fromLatin1(pRow.defaultUrl); }
    int DefaultInterval() const { return pRow.defaultInterval; } // seconds
    int MinimumInterval() const { return pRow.minimumInterval; } // seconds: never more often
    bool NeedsPosition() const { return pRow.needsPosition; }
    bool NeedsPassword() const { return pRow.NeedsPassword(); }
    // How old a measurement the network still takes; 0: only current ones.
    virtual qint64 AcceptsPastSeconds() const { return 0; }

    // The request for the measurement ending at `end` (UTC seconds, the last second that had
    // readings) over the `interval` seconds up to it; nothing when the wind has no reading in
    // it. With `mask` every secret (password, key, hash) reads "********".
    virtual std::optional<UploadRequest> Build(const UploadWind& wind, qint64 end, int interval,
                                               const UploadSettings& s, bool mask) const = 0;
    // What the answer means.
    virtual UploadResult Judge(int status, const QByteArray& body) const;

    // The interval the settings ask for, never below the limit; the default when unset.
    int Interval(const UploadSettings& s) const;
    // The address to use: the settings' or the documented one.
    QString Url(const UploadSettings& s) const;
    // What keeps the network from being used, in words ("no station id"); empty: ready.
    QString Missing(const UploadSettings& s) const;
    // The label of the first field that keeps the network from being used, as the Networks
    // window shows it ("Station UID:"); empty: ready.
    QString MissingLabel(const UploadSettings& s) const;

    static QString Masked() { return QStringLiteral("********"); }
    static QString SoftwareType(); // "Ventaro-1.2.3"
    // Speeds and directions as the networks want them: m/s converted once to `unit`, rounded
    // to `decimals`.
    static QString Speed(double mps, const wind::SpeedUnit& unit, int decimals);
    static QString Degrees(double degrees); // whole degrees, 0..359
    // The first words of a body, printable, for "refused: ...".
    static QString Words(const QByteArray& body);

private:
    const settings::NetworkRow& pRow;
};
