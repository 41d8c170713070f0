// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/Runways.h"

#include <QWidget>

#include <optional>

class QLabel;
class QTableWidget;

// The crosswind coverage of a range of the history, opened from the History window for the
// range it shows: per runway of the aviation settings and for all of them, the share of time
// within 10.5, 13, 16 and 20 kt of crosswind, and the share of calm.
class CoverageTable : public QWidget {
    Q_OBJECT
public:
    explicit CoverageTable(QWidget* parent = nullptr);

    // Reads the minute rows of [from, to) of the history file at `path` for the runways of
    // the settings; false (said in the window) when the file cannot be read.
    bool Show(const QString& path, qint64 from, qint64 to);
    // The shown coverage, for the table's own tests.
    const std::optional<wind::CrosswindCoverage>& Coverage() const { return pCoverage; }

private:
    void Fill();

    QLabel* pLblRange = nullptr;
    QTableWidget* pTable = nullptr;
    std::optional<wind::CrosswindCoverage> pCoverage;
};
