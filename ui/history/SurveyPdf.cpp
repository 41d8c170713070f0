// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/history/SurveyPdf.h"

#include "history/SurveyText.h"
#include "ui/history/SurveyCharts.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace SurveyPdf {
namespace {

// Draws rich text in `box`, scaled down when it would not fit.
void DrawText(QPainter& p, const QRectF& box, const QString& html, int pixelSize) {
    // The text is laid out at the box's width and then the whole painting is scaled; content 900
    // units high in a 600-unit box gives a scale of 0.667, so the lines keep their breaks and
    // narrow as well as shorten.
    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    doc.setTextWidth(box.width());
    const double height = doc.size().height();
    const double scale = height > box.height() ? box.height() / height : 1.0;
    p.save();
    p.translate(box.topLeft());
    p.scale(scale, scale);
    // The clip is the box in the document's unscaled units, so after scaling it covers the box
    // exactly.
    doc.drawContents(&p, QRectF(0, 0, box.width() / scale, box.height() / scale));
    p.restore();
}

} // namespace

QByteArray Make(const SurveyReport& r, const QString& station) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // At 96 dots per inch one device unit is 1/96 inch, so the 11-pixel body font and the 30- and
    // 16-unit heading rows have a fixed printed size.
    pdf.setResolution(96);
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    pdf.setTitle(QObject::tr("Wind survey of %1").arg(station));
    pdf.setCreator(QStringLiteral("Ventaro"));
    QPainter p(&pdf);
    // The page rectangle is the area inside the 15 mm margins, in device units from the painter's
    // origin.
    const QRectF page(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    // The heading takes 30 units for the bold 20-pixel title and 16 below it for the station and
    // range, which is why the summary starts 60 units down and the charts 56 units down.
    const auto heading = [&](const QString& text) {
        QFont big = font;
        big.setPixelSize(20);
        big.setBold(true);
        p.setFont(big);
        p.drawText(QRectF(page.left(), page.top(), page.width(), 30), Qt::AlignLeft, text);
        p.setFont(font);
        p.drawText(QRectF(page.left(), page.top() + 30, page.width(), 16), Qt::AlignLeft,
                   QObject::tr("%1 · %2").arg(station, SurveyText::Range(r)));
    };

    heading(QObject::tr("Wind survey"));
    DrawText(p, page.adjusted(0, 60, 0, 0),
             SurveyText::Summary(r) +
                 QObject::tr("<p>Figures from the 10-minute blocks with at least 90 % good "
                             "seconds (the quality check's passed and suspect seconds). "
                             "Standard deviation and turbulence from the seconds' sums; the "
                             "Weibull fits over the 10-minute means; power density ½ρ⟨v³⟩.</p>"),
             12);
    // newPage comes before each chart, so the summary has the first page to itself and each of the
    // five sections gets its own page.
    for (SurveyCharts::Kind kind : SurveyCharts::AllKinds) {
        pdf.newPage();
        heading(SurveyCharts::Title(kind));
        // The chart takes 42 % of the page height; the table gets what is left below it after a
        // 16-unit gap, and DrawText shrinks a long table to fit.
        const QRectF chart(page.left(), page.top() + 56, page.width(), page.height() * 0.42);
        SurveyCharts::Paint(p, chart, kind, r);
        QString table;
        switch (kind) {
        case SurveyCharts::Kind::Recovery:
            table = SurveyText::RecoveryTable(r);
            break;
        case SurveyCharts::Kind::Histogram:
            table = SurveyText::DistributionTable(r);
            break;
        case SurveyCharts::Kind::EnergyRose:
            table = SurveyText::RoseTable(r);
            break;
        case SurveyCharts::Kind::Turbulence:
            table = SurveyText::TurbulenceTable(r);
            break;
        case SurveyCharts::Kind::Energy:
            table = SurveyText::EnergyTable(r);
            break;
        }
        DrawText(p,
                 QRectF(page.left(), chart.bottom() + 16, page.width(),
                        page.bottom() - chart.bottom() - 16),
                 table, 10);
    }
    // Ending the painter finishes the PDF into the buffer; reading the buffer before this would
    // give an unfinished document.
    p.end();
    return buffer.data();
}

bool Write(const QString& path, const SurveyReport& r, const QString& station, QString* error) {
    // The whole PDF is built in memory before the file is opened.
    const QByteArray bytes = Make(r, station);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // `error` may be null; each failure fills it only when it is given.
        if (error)
            *error = file.errorString();
        return false;
    }
    // A short write (a full disk) must not replace a good file with a truncated one.
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace SurveyPdf
