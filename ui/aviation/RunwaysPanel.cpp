// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/aviation/RunwaysPanel.h"

#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// The runways crossing at the middle, north up, each end's designator at the end it is
// approached over, and the wind arrow blowing from the wind's direction; a runway whose limit
// is reached is red.
class RunwayDiagram : public QWidget {
public:
    explicit RunwayDiagram(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("runwayDiagram"));
        setMinimumSize(200, 200);
    }
    void Show(const AviationReport& report) {
        pReport = report;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double size = std::min(width(), height());
        const QPointF c(width() / 2.0, height() / 2.0);
        const auto at = [&c, size](double degrees, double share) {
            const double a = (degrees - 90.0) * M_PI / 180.0;
            return c + QPointF(std::cos(a), std::sin(a)) * size * share;
        };
        p.setPen(QPen(palette().color(QPalette::Mid), 1));
        p.drawEllipse(c, size * 0.47, size * 0.47);
        // North: a notch on the ring, clear of any designator.
        p.drawLine(at(0, 0.47), at(0, 0.5));
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        for (const wind::Runway& r : pReport.runways) {
            bool exceeded = false;
            for (const wind::EndWind& e : pReport.ends)
                exceeded = exceeded || (e.runway == r.name && e.limitExceeded);
            p.setPen(QPen(exceeded ? QColor(0xc0, 0x19, 0x19) : palette().color(QPalette::Dark),
                          size * 0.07, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(at(r.headingTrue + 180, 0.36), at(r.headingTrue, 0.36));
            p.setPen(palette().color(QPalette::WindowText));
            for (const wind::Runway::End& e : r.Ends()) {
                const QPointF spot = at(e.headingTrue + 180, 0.42);
                p.drawText(QRectF(spot - QPointF(20, 10), QSizeF(40, 20)), Qt::AlignCenter,
                           e.designator);
            }
        }
        const wind::WindGroup& g = pReport.local;
        if (g.missing || g.calm || g.variable || !g.direction)
            return;
        const QPointF from = at(*g.direction, 0.46);
        const QPointF to = at(*g.direction + 180, 0.1);
        p.setPen(QPen(QColor(0x0a, 0x62, 0xc9), std::max(2.0, size / 60)));
        p.drawLine(from, to);
        const double a = (*g.direction - 90.0) * M_PI / 180.0;
        const double head = size / 16;
        QPolygonF tip;
        tip << to << to + QPointF(std::cos(a + 0.4), std::sin(a + 0.4)) * head
            << to + QPointF(std::cos(a - 0.4), std::sin(a - 0.4)) * head;
        p.setBrush(QColor(0x0a, 0x62, 0xc9));
        p.drawPolygon(tip);
    }

private:
    AviationReport pReport;
};

namespace {

QString Whole(double mps, wind::GroupUnit unit) {
    const double perMps = unit == wind::GroupUnit::Knots ? 3600.0 / 1852.0 : 1.0;
    return QString::number(std::lround(std::fabs(mps) * perMps));
}

} // namespace

RunwaysPanel::RunwaysPanel(std::function<AviationReport()> source, QWidget* parent)
    : QWidget(parent, Qt::Window), pSource(std::move(source)) {
    setObjectName(QStringLiteral("RunwaysPanel"));
    setWindowTitle(QStringLiteral("Runways"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(22);
    mono.setBold(true);
    const auto group = [this, &mono](const char* name) {
        auto* label = new QLabel(QStringLiteral("–"), this);
        label->setObjectName(QLatin1String(name));
        label->setFont(mono);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    pLblMetar = group("lblMetarWind");
    pLblLocal = group("lblLocalWind");
    pDiagram = new RunwayDiagram(this);
    pLblEnds = new QLabel(this);
    pLblEnds->setObjectName(QStringLiteral("lblRunwayEnds"));
    pLblEnds->setTextFormat(Qt::RichText);
    pLblEnds->setWordWrap(true);

    auto* settingsBox = new QGroupBox(QStringLiteral("Settings"), this);
    pEdtRunways = new QLineEdit(settingsBox);
    pEdtRunways->setObjectName(QStringLiteral("edtRunways"));
    pEdtRunways->setPlaceholderText(QStringLiteral("09/27 087 15; 18/36 177"));
    pEdtRunways->setToolTip(QStringLiteral(
        "Each runway: its designators, the first end's TRUE heading, and optionally its "
        "crosswind limit in the unit below; runways separated by \";\"."));
    pEdtVariation = new QDoubleSpinBox(settingsBox);
    pEdtVariation->setObjectName(QStringLiteral("edtVariation"));
    pEdtVariation->setRange(-180, 180);
    pEdtVariation->setDecimals(1);
    pEdtVariation->setSuffix(QStringLiteral("° (east +)"));
    pPopUnit = new QComboBox(settingsBox);
    pPopUnit->setObjectName(QStringLiteral("popAviationUnit"));
    pPopUnit->addItem(QStringLiteral("knots (KT)"), QStringLiteral("KT"));
    pPopUnit->addItem(QStringLiteral("metres per second (MPS)"), QStringLiteral("MPS"));
    pChkEnabled =
        new QCheckBox(QStringLiteral("Show on the web page and in Home Assistant"), settingsBox);
    pChkEnabled->setObjectName(QStringLiteral("chkAviationEnabled"));
    auto* save = new QPushButton(QStringLiteral("Save"), settingsBox);
    save->setObjectName(QStringLiteral("pshSaveRunways"));
    connect(save, &QPushButton::clicked, this, [this] { pshSaveRunways_Action(); });
    pLblSaid = new QLabel(settingsBox);
    pLblSaid->setObjectName(QStringLiteral("lblRunwaysSaid"));
    pLblSaid->setWordWrap(true);
    auto* form = new QFormLayout(settingsBox);
    form->addRow(QStringLiteral("Runways:"), pEdtRunways);
    form->addRow(QStringLiteral("Magnetic variation:"), pEdtVariation);
    form->addRow(QStringLiteral("Unit:"), pPopUnit);
    form->addRow(QString(), pChkEnabled);
    form->addRow(save, pLblSaid);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("METAR wind (10 min)"), this));
    layout->addWidget(pLblMetar);
    layout->addWidget(
        new QLabel(QStringLiteral("Local wind (2 min, for take-off and landing)"), this));
    layout->addWidget(pLblLocal);
    layout->addWidget(pDiagram, 1);
    layout->addWidget(pLblEnds);
    layout->addWidget(settingsBox);

    pTimer = new QTimer(this);
    pTimer->setInterval(1000);
    connect(pTimer, &QTimer::timeout, this, &RunwaysPanel::Update);
    LoadSettings();
    Update();
}

void RunwaysPanel::LoadSettings() {
    pEdtRunways->setText(settings::AviationRunways.Text());
    pEdtVariation->setValue(settings::AviationVariation.Double());
    pPopUnit->setCurrentIndex(settings::AviationUnit.Text().trimmed().compare(
                                  QLatin1String("MPS"), Qt::CaseInsensitive) == 0
                                  ? 1
                                  : 0);
    pChkEnabled->setChecked(settings::AviationEnabled.Boolean());
}

QString RunwaysPanel::EndLine(const wind::EndWind& e, wind::GroupUnit unit) {
    const QString u = unit == wind::GroupUnit::Knots ? QStringLiteral("kt") : QStringLiteral("m/s");
    const QString name = QStringLiteral("%1 (%2°M)")
                             .arg(e.designator)
                             .arg(std::lround(e.headingMagnetic) % 360, 3, 10, QLatin1Char('0'));
    if (!e.crosswindMps)
        return name + QStringLiteral(": no wind figure");
    QStringList parts;
    if (e.headwindMps)
        parts << QStringLiteral("%1 %2 %3")
                     .arg(*e.headwindMps < 0 && Whole(*e.headwindMps, unit) != QLatin1String("0")
                              ? QStringLiteral("tail")
                              : QStringLiteral("head"),
                          Whole(*e.headwindMps, unit), u);
    const QString side =
        e.side == QLatin1String("variable") ? QStringLiteral("either side") : e.side;
    parts << QStringLiteral("cross %1 %2 %3").arg(Whole(*e.crosswindMps, unit), u, side).trimmed();
    if (e.crosswindGustMps)
        parts << QStringLiteral("gust cross %1 %2").arg(Whole(*e.crosswindGustMps, unit), u);
    if (e.crosswindLimitMps)
        parts << QStringLiteral("limit %1 %2").arg(Whole(*e.crosswindLimitMps, unit), u);
    return name + QStringLiteral(": ") + parts.join(QStringLiteral(" · "));
}

void RunwaysPanel::Update() {
    const AviationReport r = pSource ? pSource() : AviationReport();
    pLblMetar->setText(r.metar.text.isEmpty() ? QStringLiteral("–") : r.metar.text);
    pLblLocal->setText(r.local.text.isEmpty() ? QStringLiteral("–") : r.local.text);
    QStringList lines;
    for (const wind::EndWind& e : r.ends) {
        QString line = EndLine(e, r.unit).toHtmlEscaped();
        if (e.limitExceeded)
            line = QStringLiteral("<span style=\"color:#c01919\"><b>%1 — limit reached</b></span>")
                       .arg(line);
        else if (e.favoured)
            line = QStringLiteral("<b>%1 — favoured</b>").arg(line);
        lines << line;
    }
    if (r.runways.isEmpty())
        lines << QStringLiteral("No runways yet: list them below.");
    for (const QString& error : r.runwayErrors + r.runwayWarnings)
        lines << QStringLiteral("<i style=\"color:#c01919\">%1</i>").arg(error.toHtmlEscaped());
    pLblEnds->setText(lines.join(QStringLiteral("<br>")));
    pDiagram->Show(r);
}

bool RunwaysPanel::pshSaveRunways_Action() {
    const QString unit = pPopUnit->currentData().toString();
    QStringList errors;
    wind::RunwaysFromText(pEdtRunways->text(),
                          unit == QLatin1String("MPS") ? wind::GroupUnit::MetresPerSecond
                                                       : wind::GroupUnit::Knots,
                          &errors);
    if (!errors.isEmpty()) {
        pLblSaid->setText(errors.join(QLatin1Char(' ')));
        return false;
    }
    settings::AviationRunways.Set(pEdtRunways->text().trimmed());
    settings::AviationVariation.Set(QString::number(pEdtVariation->value()));
    settings::AviationUnit.Set(unit);
    settings::AviationEnabled.Set(pChkEnabled->isChecked());
    if (!PrefsModule::SavePrefs()) {
        pLblSaid->setText(QStringLiteral("The settings could not be written to %1.")
                              .arg(PrefsModule::FilePath()));
        return false;
    }
    pLblSaid->setText(QStringLiteral("Saved."));
    emit saved();
    Update();
    return true;
}

void RunwaysPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Update();
    pTimer->start();
}

void RunwaysPanel::hideEvent(QHideEvent* event) {
    pTimer->stop();
    QWidget::hideEvent(event);
}
