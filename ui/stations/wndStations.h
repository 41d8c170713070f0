// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>

class QGridLayout;
class QLabel;
class StationsBoard;
struct StationTile;

// View > Stations: the stations of "StationsList:" side by side, as the page's /stations shows
// them: a tile each (name, mean, gust, an arrow for the direction, age, quality, connection)
// and their last hours on one chart. A tile's link opens that station's page.
class wndStations : public QWidget {
    Q_OBJECT
public:
    wndStations(const QStringList& pageAddresses, QWidget* parent = nullptr);
    ~wndStations() override;

    // The board behind the window, for tests.
    StationsBoard& Board() const { return *pBoard; }
    // What each tile says, in order (for tests and for the accessible names).
    QStringList TileTexts() const;

private:
    void Show();

    StationsBoard* pBoard;
    QGridLayout* pTiles;
    QWidget* pChart;
    QList<QLabel*> pLabels;
};
