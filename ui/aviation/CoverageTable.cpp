// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/aviation/CoverageTable.h"

#include "history/AviationCoverage.h"
#include "history/HistoryStore.h"
#include "prefs/Settings.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

// A window that shows, for a chosen time range, the share of minutes in which each runway's
// crosswind stays within each of a fixed set of limits. The constructor builds a wrapping label
// and a read-only table with one stretched column per limit. Show reads the unit and runways from
// the settings, reads the coverage from the history file and writes the label; Fill then writes
// one row per runway plus an "All runways" row. pCoverage holds the last result, and Fill
// dereferences it, so it runs only after Show has stored one.
CoverageTable::CoverageTable(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("CoverageTable"));
    setWindowTitle(QStringLiteral("Crosswind coverage"));
    pLblRange = new QLabel(this);
    pLblRange->setObjectName(QStringLiteral("lblCoverageRange"));
    pLblRange->setWordWrap(true);
    pTable = new QTableWidget(this);
    pTable->setObjectName(QStringLiteral("tblCoverage"));
    pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headers;
    for (double limit : wind::CrosswindCoverage::LimitKnots)
        headers << QStringLiteral("≤ %1 kt").arg(limit);
    pTable->setColumnCount(int(headers.size()));
    pTable->setHorizontalHeaderLabels(headers);
    pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pLblRange);
    layout->addWidget(pTable, 1);
    layout->addWidget(new QLabel(
        QStringLiteral("The share of the range's minutes whose mean crosswind stays within each "
                       "limit; a calm minute is within all. The usual aim for a field is 95 %."),
        this));
    resize(520, 260);
}

bool CoverageTable::Show(const QString& path, qint64 from, qint64 to) {
    // Only the text "MPS", trimmed and in any case, selects metres per second; any other text,
    // empty included, selects knots.
    const wind::GroupUnit unit = settings::AviationUnit.Text().trimmed().compare(
                                     QLatin1String("MPS"), Qt::CaseInsensitive) == 0
                                     ? wind::GroupUnit::MetresPerSecond
                                     : wind::GroupUnit::Knots;
    const QList<wind::Runway> runways =
        wind::RunwaysFromText(settings::AviationRunways.Text(), unit);
    const QString range = QStringLiteral("%1 – %2").arg(
        QDateTime::fromSecsSinceEpoch(from).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
        QDateTime::fromSecsSinceEpoch(to).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    HistoryStore store;
    // Cleared first so that a failed read never leaves the previous range's figures behind; an
    // empty path takes the same failure branch.
    pCoverage.reset();
    if (!path.isEmpty() && store.Open(path, false, false).Ok())
        pCoverage = history::ReadCoverage(store, runways, from, to);
    if (!pCoverage) {
        pLblRange->setText(range + QStringLiteral(": the history could not be read."));
        pTable->setRowCount(0);
        return false;
    }
    // With no runways Fill makes zero rows, so the label says why the table is empty instead of
    // giving counts.
    if (runways.isEmpty())
        pLblRange->setText(range + QStringLiteral(": no runways yet (View > Runways)."));
    else
        pLblRange->setText(
            QStringLiteral("%1: %2 minutes, calm %3 %, %4 with wind but no "
                           "direction (left out).")
                .arg(range)
                .arg(pCoverage->Minutes())
                .arg(QString::number(pCoverage->CalmShare().value_or(0) * 100, 'f', 1))
                .arg(pCoverage->WithoutDirection()));
    Fill();
    return true;
}

void CoverageTable::Fill() {
    const QList<wind::Runway>& runways = pCoverage->RunwayList();
    // Two runways give three rows, indices 0 and 1 for the runways and 2 for the total; no runways
    // give no rows at all, not a lone total row.
    const int rows = runways.isEmpty() ? 0 : int(runways.size()) + 1;
    pTable->setRowCount(rows);
    QStringList names;
    for (int r = 0; r < rows; ++r) {
        const bool all = r == int(runways.size());
        names << (all ? QStringLiteral("All runways") : runways[r].name);
        for (int l = 0; l < wind::CrosswindCoverage::Limits; ++l) {
            // Index -1 asks for the total over all runways; a share with no value is shown as a
            // dash rather than a percentage.
            const std::optional<double> share = pCoverage->Share(all ? -1 : r, l);
            pTable->setItem(r, l,
                            new QTableWidgetItem(share ? QString::number(*share * 100, 'f', 1) +
                                                             QStringLiteral(" %")
                                                       : QStringLiteral("–")));
        }
    }
    pTable->setVerticalHeaderLabels(names);
}
