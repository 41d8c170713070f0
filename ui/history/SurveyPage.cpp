// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/history/SurveyPage.h"

#include "history/SurveyExport.h"
#include "history/SurveyQuery.h"
#include "history/SurveySettings.h"
#include "history/SurveyText.h"
#include "platform/Platform.h"
#include "prefs/Settings.h"
#include "prefs/StationName.h"
#include "ui/history/SurveyCharts.h"
#include "ui/history/SurveyPdf.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Builds one short site field with the stored setting as its text and the hint as its placeholder;
// the object name lets the field be found by name, and the 110-pixel cap keeps the form column
// narrow.
QLineEdit* Field(const QString& name, const QString& value, const QString& hint, QWidget* parent) {
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setMaximumWidth(110);
    return e;
}

// A number field: empty gives `empty`; text that is no number within [low, high] is refused.
bool ReadField(const QLineEdit* e, const QString& what, double low, double high,
               std::optional<double>* out, QString* problem) {
    // Surrounding spaces are dropped first, so a field holding only spaces counts as empty and
    // clears the value rather than being refused.
    const QString text = e->text().trimmed();
    if (text.isEmpty()) {
        out->reset();
        return true;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Both bounds are inclusive and a non-finite result is refused as well; for example "600" in
    // the anemometer height gives "The anemometer height must be a number from 0.5 to 500." and
    // leaves `out` untouched.
    if (!ok || !std::isfinite(v) || v < low || v > high) {
        *problem = QObject::tr("%1 must be a number from %2 to %3.").arg(what).arg(low).arg(high);
        return false;
    }
    *out = v;
    return true;
}

} // namespace

SurveyPage::SurveyPage(const QString& historyPath, QWidget* parent)
    : QWidget(parent), pPath(historyPath) {
    setObjectName(QStringLiteral("SurveyPage"));
    auto* top = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    // The four items are added in the order of the Range enum because Refresh switches on the
    // current index; reordering them would change which range each choice reads.
    cmbSurveyRange = new QComboBox(this);
    cmbSurveyRange->setObjectName(QStringLiteral("cmbSurveyRange"));
    cmbSurveyRange->addItem(tr("Everything kept"));
    cmbSurveyRange->addItem(tr("Last 365 days"));
    cmbSurveyRange->addItem(tr("Last 30 days"));
    cmbSurveyRange->addItem(tr("The charts' range"));
    pshSurveyRefresh = new QPushButton(tr("Survey"), this);
    pshSurveyRefresh->setObjectName(QStringLiteral("pshSurveyRefresh"));
    pshSurveyPdf = new QPushButton(tr("Save PDF report…"), this);
    pshSurveyPdf->setObjectName(QStringLiteral("pshSurveyPdf"));
    pshSurveyCsv = new QPushButton(tr("Export 10-minute records…"), this);
    pshSurveyCsv->setObjectName(QStringLiteral("pshSurveyCsv"));
    bar->addWidget(new QLabel(tr("Range:"), this));
    bar->addWidget(cmbSurveyRange);
    bar->addWidget(pshSurveyRefresh);
    bar->addStretch();
    bar->addWidget(pshSurveyCsv);
    bar->addWidget(pshSurveyPdf);
    top->addLayout(bar);
    // Refresh returns a bool, so the button reaches it through a lambda that drops the result.
    connect(pshSurveyRefresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(pshSurveyPdf, &QPushButton::clicked, this, &SurveyPage::SavePdfAction);
    connect(pshSurveyCsv, &QPushButton::clicked, this, &SurveyPage::ExportRecordsAction);

    auto* site = new QHBoxLayout;
    auto* form = new QFormLayout;
    // Each field opens with the text last stored by SaveFields; when that is empty the placeholder
    // hint shows instead.
    edtAnemometerHeight = Field(QStringLiteral("edtAnemometerHeight"),
                                settings::StationHeight.Text(), tr("10"), this);
    edtHubHeight = Field(QStringLiteral("edtHubHeight"), settings::SurveyHubHeight.Text(),
                         tr("as measured"), this);
    edtShear = Field(QStringLiteral("edtShear"), settings::SurveyShear.Text(),
                     tr("measured or 1/7"), this);
    edtElevation =
        Field(QStringLiteral("edtElevation"), settings::SiteElevation.Text(), tr("0"), this);
    edtAirDensity = Field(QStringLiteral("edtAirDensity"), settings::SurveyAirDensity.Text(),
                          tr("from elevation"), this);
    // The second height has no stored setting, so it starts empty on every new page.
    edtSecondHeight = Field(QStringLiteral("edtSecondHeight"), QString(), tr("m"), this);
    form->addRow(tr("Anemometer height (m):"), edtAnemometerHeight);
    form->addRow(tr("Hub height (m):"), edtHubHeight);
    form->addRow(tr("Shear exponent α:"), edtShear);
    form->addRow(tr("Site elevation (m):"), edtElevation);
    form->addRow(tr("Air density (kg/m³):"), edtAirDensity);
    form->addRow(tr("Second height (m):"), edtSecondHeight);
    site->addLayout(form);
    edtPowerCurve = new QPlainTextEdit(this);
    edtPowerCurve->setObjectName(QStringLiteral("edtPowerCurve"));
    edtPowerCurve->setPlaceholderText(tr("Paste the turbine's power curve: one line each of m/s "
                                         "and kW, e.g.\n3, 0\n5, 1.2\n11, 10\n25, 10"));
    // Semicolons in the stored text become line breaks, giving the one-pair-per-line form the
    // placeholder shows.
    edtPowerCurve->setPlainText(
        settings::SurveyPowerCurve.Text().replace(QLatin1Char(';'), QLatin1Char('\n')));
    edtSecondSeries = new QPlainTextEdit(this);
    edtSecondSeries->setObjectName(QStringLiteral("edtSecondSeries"));
    edtSecondSeries->setPlaceholderText(
        tr("Paste a second anemometer's 10-minute means to measure the shear: one line each of "
           "a time (ISO 8601 or seconds since 1970, UTC) and m/s"));
    for (QPlainTextEdit* e : {edtPowerCurve, edtSecondSeries})
        e->setMaximumHeight(130);
    pshLoadPowerCurve = new QPushButton(tr("Load power curve…"), this);
    pshLoadPowerCurve->setObjectName(QStringLiteral("pshLoadPowerCurve"));
    pshLoadSecondSeries = new QPushButton(tr("Load second height…"), this);
    pshLoadSecondSeries->setObjectName(QStringLiteral("pshLoadSecondSeries"));
    connect(pshLoadPowerCurve, &QPushButton::clicked, this,
            [this] { LoadInto(edtPowerCurve, tr("Load a power curve (CSV of m/s, kW)")); });
    connect(pshLoadSecondSeries, &QPushButton::clicked, this, [this] {
        LoadInto(edtSecondSeries, tr("Load a second height's 10-minute means (CSV of time, m/s)"));
    });
    // Each text box is stacked over its load button in a column of its own; the stretch of 1
    // shares the spare width equally between the two columns.
    for (auto [box, button] : {std::pair{edtPowerCurve, pshLoadPowerCurve},
                               std::pair{edtSecondSeries, pshLoadSecondSeries}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(box);
        column->addWidget(button, 0, Qt::AlignLeft);
        site->addLayout(column, 1);
    }
    top->addLayout(site);

    // The problem label stays hidden until Refresh fails, and Refresh hides it again after the
    // next success.
    staSurveyProblem = new QLabel(this);
    staSurveyProblem->setObjectName(QStringLiteral("staSurveyProblem"));
    staSurveyProblem->setStyleSheet(QStringLiteral("color: #a04000"));
    staSurveyProblem->setWordWrap(true);
    staSurveyProblem->hide();
    top->addWidget(staSurveyProblem);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* grid = new QGridLayout(inner);
    staSurveySummary = new QLabel(inner);
    staSurveySummary->setObjectName(QStringLiteral("staSurveySummary"));
    staSurveySummary->setTextFormat(Qt::RichText);
    staSurveySummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    staSurveySummary->setText(tr("Press Survey to read the history."));
    staSurveySummary->setWordWrap(true);
    // The summary spans both grid columns of row 0, with the charts in the rows below it.
    grid->addWidget(staSurveySummary, 0, 0, 1, 2);
    int i = 0;
    for (SurveyCharts::Kind kind : SurveyCharts::AllKinds) {
        auto* chart = new SurveyChart(kind, inner);
        chart->setObjectName(QStringLiteral("surveyChart%1").arg(int(kind)));
        chart->setMinimumHeight(240);
        charts.append(chart);
        // Charts fill two columns row by row below the summary: of the five kinds, indices 0 and 1
        // land in row 1, indices 2 and 3 in row 2, and index 4 alone in column 0 of row 3.
        grid->addWidget(chart, 1 + i / 2, i % 2);
        ++i;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    scroll->setWidget(inner);
    top->addWidget(scroll, 1);
}

// Only stores the range; nothing is read again until the next Refresh made with the shown-range
// choice.
void SurveyPage::SetShownRange(qint64 from, qint64 to) {
    pShownFrom = from;
    pShownTo = to;
}

std::optional<SurveyOptions> SurveyPage::Options(QString* problem) const {
    SurveyOptions o = SurveyOptionsFromSettings();
    std::optional<double> height, hub, shear, elevation, density, second;
    // The || chain stops at the first field that fails, so only that field's message reaches
    // `problem`, and the fields are checked in their on-screen order.
    if (!ReadField(edtAnemometerHeight, tr("The anemometer height"), 0.5, 500, &height, problem) ||
        !ReadField(edtHubHeight, tr("The hub height"), 0.5, 500, &hub, problem) ||
        !ReadField(edtShear, tr("The shear exponent"), -0.5, 1.0, &shear, problem) ||
        !ReadField(edtElevation, tr("The site elevation"), -500, 9000, &elevation, problem) ||
        !ReadField(edtAirDensity, tr("The air density"), 0.5, 1.5, &density, problem) ||
        !ReadField(edtSecondHeight, tr("The second height"), 0.5, 500, &second, problem))
        return std::nullopt;
    // Empty fields fall back here to an anemometer height of 10 m, a hub height of 0 and an
    // elevation of 0, while shear and air density stay unset.
    o.measurementHeight = height.value_or(10.0);
    o.hubHeight = hub.value_or(0.0);
    o.shear = shear;
    o.elevation = elevation.value_or(0.0);
    o.airDensity = density;
    // Whatever curve SurveyOptionsFromSettings gave is replaced by an empty one first, so an empty
    // box means no power curve.
    o.powerCurve = survey::PowerCurve();
    const QString curve = edtPowerCurve->toPlainText();
    if (!curve.trimmed().isEmpty()) {
        QString why;
        const std::optional<survey::PowerCurve> parsed = survey::PowerCurve::Parse(curve, &why);
        if (!parsed) {
            *problem = tr("The power curve: %1.").arg(why);
            return std::nullopt;
        }
        o.powerCurve = *parsed;
    }
    const QString series = edtSecondSeries->toPlainText();
    // A second height without a series is ignored, but a series without a height is refused; the
    // series is parsed before the height is checked, so a malformed series is reported first.
    if (!series.trimmed().isEmpty()) {
        QString why;
        auto parsed = ParseSecondSeries(series, &why);
        if (!parsed) {
            *problem = tr("The second height's series: %1.").arg(why);
            return std::nullopt;
        }
        if (!second) {
            *problem = tr("Give the second anemometer's height.");
            return std::nullopt;
        }
        o.secondHeight = *second;
        // The parsed series is not used after this, so its vector is moved into the options.
        o.secondSeries = std::move(*parsed);
    }
    return o;
}

void SurveyPage::SaveFields() const {
    settings::StationHeight.Set(edtAnemometerHeight->text().trimmed());
    settings::SurveyHubHeight.Set(edtHubHeight->text().trimmed());
    settings::SurveyShear.Set(edtShear->text().trimmed());
    // An empty elevation is stored as "0", unlike the other fields, which store their trimmed text
    // as typed, empty included.
    settings::SiteElevation.Set(edtElevation->text().trimmed().isEmpty()
                                    ? QStringLiteral("0")
                                    : edtElevation->text().trimmed());
    settings::SurveyAirDensity.Set(edtAirDensity->text().trimmed());
    QString why;
    // SaveFields runs only after Options accepted every field, yet the curve is parsed again here
    // to store it in the PowerCurvePairs form; if Parse gives nothing, an empty string is stored.
    const std::optional<survey::PowerCurve> curve =
        survey::PowerCurve::Parse(edtPowerCurve->toPlainText(), &why);
    settings::SurveyPowerCurve.Set(curve ? PowerCurvePairs(*curve) : QString());
}

bool SurveyPage::Refresh() {
    QString problem;
    const std::optional<SurveyOptions> options = Options(&problem);
    // Shows the reason on the page and returns false, leaving pRecords, pReport and the charts as
    // they were after the last successful survey.
    const auto fail = [this](const QString& why) {
        staSurveyProblem->setText(why);
        staSurveyProblem->show();
        return false;
    };
    if (!options)
        return fail(problem);
    // Fields are saved only after all of them passed Options, so refused text never reaches the
    // preferences.
    SaveFields();
    const qint64 now = platform::clock().NowUtc().toSecsSinceEpoch();
    SurveyQuery query(pPath);
    // The starting range is the last 600 seconds up to now. It is kept for the shown-range choice
    // when that range is unusable (to not after from, as before any SetShownRange), and for
    // everything when the history reports no oldest record.
    qint64 from = now - 600, to = now;
    switch (cmbSurveyRange->currentIndex()) {
    case LastYear:
        // For example 365 × 86400 is 31,536,000 seconds before now; the LL suffix makes the
        // product 64-bit.
        from = now - 365 * 86400LL;
        break;
    case LastMonth:
        from = now - 30 * 86400LL;
        break;
    case Shown:
        if (pShownTo > pShownFrom) {
            from = pShownFrom;
            to = pShownTo;
        }
        break;
    // Everything, and any index outside the enum, reads from the oldest record kept up to now.
    default:
        if (const std::optional<qint64> oldest = query.Oldest())
            from = *oldest;
    }
    // `now` is passed along with the range and MakeSurvey takes it too, so the query and the
    // survey work from one clock reading.
    std::optional<QVector<TenMinuteRecord>> records = query.Records(from, to, now, &problem);
    if (!records)
        return fail(tr("The history cannot be read now: %1").arg(problem));
    pRecords = std::move(*records);
    // The records are kept beside the report so that the CSV export writes exactly the records
    // this survey was made from.
    pReport = MakeSurvey(pRecords, from, to, now, *options);
    staSurveyProblem->hide();
    staSurveySummary->setText(SurveyText::Summary(pReport));
    // Every chart is given the new report; as_const keeps the range loop from detaching the
    // implicitly shared vector.
    for (SurveyChart* chart : std::as_const(charts))
        chart->SetReport(pReport);
    return true;
}

QString SurveyPage::DefaultName(const char* extension) const {
    // The name carries the report's start as yyyyMMdd in local time plus the given extension, e.g.
    // "ventaro-survey-" then eight digits then ".pdf".
    return QStringLiteral("ventaro-survey-%1.%2")
        .arg(QDateTime::fromSecsSinceEpoch(pReport.from).toString(QStringLiteral("yyyyMMdd")),
             QString::fromLatin1(extension));
}

bool SurveyPage::SavePdf(const QString& path, QString* error) {
    // The station name for the title and headings is read from the settings at save time, not when
    // the survey was made.
    return SurveyPdf::Write(path, pReport, settings::StationNameShown(), error);
}

bool SurveyPage::ExportRecords(const QString& path) {
    // The whole CSV is built before the file opens; QSaveFile writes to a temporary file and
    // replaces the target only on commit.
    const QByteArray bytes = TenMinuteCsv(pRecords);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // After cancelWriting, commit discards the temporary file, so a short write leaves any
        // file already at the path as it was.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

void SurveyPage::LoadInto(QPlainTextEdit* box, const QString& prompt) {
    const QString path = platform::dialogs().OpenFile(
        platform::folders().Documents(), prompt,
        {tr("CSV and text files (*.csv *.txt)"), tr("All files (*)")}, this);
    if (path.isEmpty())
        return;
    QFile file(path);
    // When the open fails, the size test is skipped; when the open succeeds but the file is over
    // 16 MiB, isOpen tells the two cases apart for the message.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxLoadBytes) {
        platform::dialogs().Message(
            file.isOpen() ? tr("%1 is too large to be a power curve or a series.").arg(path)
                          : tr("%1 could not be read.").arg(path),
            this);
        return;
    }
    // The file replaces the box's text as UTF-8 and is parsed only at the next Refresh.
    box->setPlainText(QString::fromUtf8(file.readAll()));
}

void SurveyPage::SavePdfAction() {
    const QString path = platform::dialogs().SaveFile(platform::folders().Documents(),
                                                      tr("Save the survey as a PDF report"),
                                                      DefaultName("pdf"), this);
    QString error;
    // An empty path from the dialog skips the save and the message.
    if (!path.isEmpty() && !SavePdf(path, &error))
        platform::dialogs().Message(tr("The report could not be written to %1.").arg(path), this);
}

void SurveyPage::ExportRecordsAction() {
    const QString path = platform::dialogs().SaveFile(platform::folders().Documents(),
                                                      tr("Export the 10-minute records as CSV"),
                                                      DefaultName("csv"), this);
    // Works like SavePdfAction, for the records of the last successful Refresh.
    if (!path.isEmpty() && !ExportRecords(path))
        platform::dialogs().Message(tr("The records could not be written to %1.").arg(path), this);
}
