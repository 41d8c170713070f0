// SPDX-License-Identifier: GPL-3.0-or-later
#include "gonogo/JobRecord.h"

#include "wind/WindUnits.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace gonogo {

namespace {

// Absent values are written as JSON null, so every key is always present in the content.
QJsonValue Opt(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// Only a JSON number counts; null, a missing key or a string all read back as absent.
std::optional<double> OptFrom(const QJsonValue& v) {
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// Times are seconds since the epoch shown in UTC ISO 8601, e.g. 0 becomes "1970-01-01T00:00:00Z".
QString Stamp(qint64 t) {
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate);
}

// A unit name the wind library does not know falls back to metres per second, so the exports
// always have a unit.
const wind::SpeedUnit& UnitOf(const JobRecord& r) {
    const wind::SpeedUnit* u = wind::FindUnit(r.unit);
    return u ? *u : wind::MetresPerSecond();
}

// Stored speeds are m/s; they are converted to the shown unit with one decimal, and an absent one
// becomes an empty cell.
QString Speed(const std::optional<double>& mps, const wind::SpeedUnit& unit) {
    return mps ? QString::number(wind::FromMps(*mps, unit), 'f', 1) : QString();
}

QString Degrees(const std::optional<double>& d) {
    // Rounds to whole degrees and folds 360 into 0, e.g. 359.6 becomes "0".
    return d ? QString::number(std::lround(*d) % 360) : QString();
}

} // namespace

void JobRecord::AddEvent(const JobEvent& event) {
    // Past MaxEvents (2000) changes are only counted, which bounds the size of the content and of
    // the exports.
    if (events.size() < MaxEvents)
        events.append(event);
    else
        ++eventsLeftOut;
}

// The output is the byte string the hash chain covers. QJsonObject keeps its keys sorted and
// compact output has no spaces, so the same record always gives the same bytes. Any change in the
// keys or in how a value is written changes the content bytes made from then on.
QByteArray JobRecord::Content() const {
    QJsonArray figs;
    for (const JobFigures& f : figures)
        figs.append(QJsonObject{{"t", f.t},
                                {"kind", f.kind},
                                {"mean2", Opt(f.mean2)},
                                {"mean10", Opt(f.mean10)},
                                {"gust", Opt(f.gust)},
                                {"direction", Opt(f.direction)},
                                {"level", f.level}});
    QJsonArray evs;
    for (const JobEvent& e : events)
        evs.append(QJsonObject{{"t", e.t}, {"level", e.level}, {"reason", e.reason}});
    // `id` is not part of the content: it is the row in the history file, so the hash does not
    // depend on it.
    const QJsonObject o{
        {"format", 1},
        {"name", name},
        {"operator", operatorName},
        {"station", station},
        {"profile", profileName},
        {"profileText", profileText},
        {"unit", unit},
        {"started", started},
        {"ended", ended ? QJsonValue(*ended) : QJsonValue(QJsonValue::Null)},
        {"startedBy", startedBy},
        {"endedBy", endedBy},
        {"latitude", Opt(latitude)},
        {"longitude", Opt(longitude)},
        {"anemometerHeight", anemometerHeight},
        {"figures", figs},
        {"events", evs},
        {"eventsLeftOut", eventsLeftOut},
        {"seconds", seconds},
        {"suspectSeconds", suspectSeconds},
        {"failedSeconds", failedSeconds},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Returns nothing only when the text is not a JSON object. Missing or wrongly typed keys give
// empty strings, zeros or absent values, and the "format" key is not read.
std::optional<JobRecord> JobRecord::FromContent(const QByteArray& content) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    JobRecord r;
    r.name = o.value("name").toString();
    r.operatorName = o.value("operator").toString();
    r.station = o.value("station").toString();
    r.profileName = o.value("profile").toString();
    r.profileText = o.value("profileText").toString();
    r.unit = o.value("unit").toString();
    // JSON numbers are doubles, so integers come back through double and are exact up to 2^53.
    r.started = qint64(o.value("started").toDouble());
    // A null "ended" leaves the record open.
    if (o.value("ended").isDouble())
        r.ended = qint64(o.value("ended").toDouble());
    r.startedBy = o.value("startedBy").toString();
    r.endedBy = o.value("endedBy").toString();
    r.latitude = OptFrom(o.value("latitude"));
    r.longitude = OptFrom(o.value("longitude"));
    r.anemometerHeight = o.value("anemometerHeight").toDouble();
    for (const QJsonValue& v : o.value("figures").toArray()) {
        const QJsonObject f = v.toObject();
        r.figures.append({qint64(f.value("t").toDouble()), f.value("kind").toString(),
                          OptFrom(f.value("mean2")), OptFrom(f.value("mean10")),
                          OptFrom(f.value("gust")), OptFrom(f.value("direction")),
                          f.value("level").toString()});
    }
    for (const QJsonValue& v : o.value("events").toArray()) {
        const QJsonObject e = v.toObject();
        r.events.append({qint64(e.value("t").toDouble()), e.value("level").toString(),
                         e.value("reason").toString()});
    }
    r.eventsLeftOut = o.value("eventsLeftOut").toInt();
    r.seconds = qint64(o.value("seconds").toDouble());
    r.suspectSeconds = qint64(o.value("suspectSeconds").toDouble());
    r.failedSeconds = qint64(o.value("failedSeconds").toDouble());
    return r;
}

namespace {

// A field is quoted only when it holds a comma, a quote, CR or LF, and its quotes are doubled: a"b
// becomes "a""b".
QString CsvField(const QString& v) {
    if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')) &&
        !v.contains(QLatin1Char('\n')) && !v.contains(QLatin1Char('\r')))
        return v;
    QString q = v;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString CsvLine(const QStringList& fields) {
    QStringList out;
    for (const QString& f : fields)
        out << CsvField(f);
    // Each line ends in CRLF, as RFC 4180 asks.
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

// Gives a percentage with one decimal: 30 of 600 gives "5.0 %". With no seconds at all there is no
// share, so it gives "-".
QString Share(qint64 part, qint64 whole) {
    return whole > 0 ? QString::number(100.0 * double(part) / double(whole), 'f', 1) +
                           QStringLiteral(" %")
                     : QStringLiteral("-");
}

// The header's facts as (label, value) pairs, shared by the CSV and the PDF.
QList<QPair<QString, QString>> Facts(const JobRecord& r, const QString& prevHash,
                                     const QString& hash) {
    // A position needs both coordinates; either one missing shows "not set". Coordinates are shown
    // to 5 decimals.
    const auto position = [&]() {
        if (!r.latitude || !r.longitude)
            return QStringLiteral("not set");
        return QStringLiteral("%1, %2").arg(*r.latitude, 0, 'f', 5).arg(*r.longitude, 0, 'f', 5);
    };
    return {
        {QStringLiteral("Job"), r.name},
        {QStringLiteral("Operator"), r.operatorName},
        {QStringLiteral("Station"), r.station},
        {QStringLiteral("Position"), position()},
        {QStringLiteral("Anemometer height"),
         r.anemometerHeight > 0 ? QString::number(r.anemometerHeight) + QStringLiteral(" m")
                                : QStringLiteral("not set")},
        {QStringLiteral("Profile"), r.profileName},
        {QStringLiteral("Limits"), r.profileText},
        {QStringLiteral("Started (UTC)"), Stamp(r.started) + QStringLiteral(" by ") + r.startedBy},
        {QStringLiteral("Ended (UTC)"),
         r.ended ? Stamp(*r.ended) + QStringLiteral(" by ") + r.endedBy : QStringLiteral("open")},
        {QStringLiteral("Seconds with readings"), QString::number(r.seconds)},
        {QStringLiteral("Suspect seconds"),
         QString::number(r.suspectSeconds) + QStringLiteral(" (") +
             Share(r.suspectSeconds, r.seconds) + QStringLiteral(")")},
        {QStringLiteral("Failed seconds"), QString::number(r.failedSeconds) + QStringLiteral(" (") +
                                               Share(r.failedSeconds, r.seconds) +
                                               QStringLiteral(")")},
        {QStringLiteral("Record number"), QString::number(r.id)},
        {QStringLiteral("Previous record's SHA-256"),
         prevHash.isEmpty() ? QStringLiteral("(first record)") : prevHash},
        {QStringLiteral("This record's SHA-256"), hash.isEmpty() ? QStringLiteral("(open)") : hash},
    };
}

} // namespace

// The header block comes first (one label,value line per fact), then an empty line, then the
// column heads and the rows.
QByteArray JobCsv(const JobRecord& r, const QString& prevHash, const QString& hash) {
    const wind::SpeedUnit& unit = UnitOf(r);
    const QString u = QString::fromUtf8(unit.label);
    QString out;
    for (const auto& [label, value] : Facts(r, prevHash, hash))
        out += CsvLine({label, value});
    out += QStringLiteral("\r\n");
    out += CsvLine({QStringLiteral("time (UTC)"), QStringLiteral("what"),
                    QStringLiteral("2-min mean (%1)").arg(u),
                    QStringLiteral("10-min mean (%1)").arg(u), QStringLiteral("gust (%1)").arg(u),
                    QStringLiteral("direction (°)"), QStringLiteral("level"),
                    QStringLiteral("reason")});
    // Figures and state changes in time order; at equal times the figures first.
    int f = 0, e = 0;
    // This is a merge of two lists that are each taken to be in time order. Because the test is
    // `<=`, a figure set and an event at the same second come out figure first.
    while (f < r.figures.size() || e < r.events.size()) {
        if (e >= r.events.size() || (f < r.figures.size() && r.figures[f].t <= r.events[e].t)) {
            const JobFigures& x = r.figures[f++];
            out += CsvLine({Stamp(x.t), QStringLiteral("figures at ") + x.kind,
                            Speed(x.mean2, unit), Speed(x.mean10, unit), Speed(x.gust, unit),
                            Degrees(x.direction), x.level, QString()});
        } else {
            const JobEvent& x = r.events[e++];
            out += CsvLine({Stamp(x.t), QStringLiteral("state"), QString(), QString(), QString(),
                            QString(), x.level, x.reason});
        }
    }
    // Events dropped by AddEvent get one closing line with no time, saying how many there were.
    if (r.eventsLeftOut > 0)
        out +=
            CsvLine({QString(), QStringLiteral("state"), QString(), QString(), QString(), QString(),
                     QString(), QStringLiteral("%1 more changes not kept").arg(r.eventsLeftOut)});
    // UTF-8, so the degree sign in the column head survives.
    return out.toUtf8();
}

namespace {

// One page of text lines in a PDF drawn by hand: Helvetica in WinAnsi (Latin-1 here; other
// characters become "?"), each line at its place, the objects' offsets in the xref table.
class PdfPage {
public:
    // Each character at or above 256 becomes "?", except en and em dashes, which become "-". "(",
    // ")" and "\" are escaped because they delimit a PDF string.
    void Text(double x, double y, double size, bool bold, const QString& text) {
        QByteArray s;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            const char ch = u < 256 ? char(u) : '?';
            if (ch == '(' || ch == ')' || ch == '\\')
                s += '\\';
            if (u == 0x2013 || u == 0x2014)
                s += '-';
            else
                s += ch;
        }
        // Each line is its own BT…ET block, so Td places it at (x, y) from the page origin, in
        // points from the bottom left. F1 is Helvetica and F2 is Helvetica-Bold.
        pContent += "BT /" + QByteArray(bold ? "F2" : "F1") + " " + QByteArray::number(size) +
                    " Tf " + QByteArray::number(x, 'f', 1) + " " + QByteArray::number(y, 'f', 1) +
                    " Td (" + s + ") Tj ET\n";
    }
    // The objects are numbered 1 to 6 in list order, and the "n 0 R" references inside them rely
    // on that order. /Length is the byte size of the content stream.
    QByteArray Finish() const {
        const QList<QByteArray> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
            "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
            "<< /Length " + QByteArray::number(pContent.size()) + " >>\nstream\n" + pContent +
                "endstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding "
            "/WinAnsiEncoding >>",
        };
        // The second line holds bytes above 127 so that readers treat the file as binary.
        QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
        QList<int> offsets;
        for (int i = 0; i < objects.size(); ++i) {
            // Each object's byte offset is taken just before it is written; the xref table lists
            // them.
            offsets << int(pdf.size());
            pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const int xref = int(pdf.size());
        // Entry 0 is the required free entry. Each entry is exactly 20 bytes: a 10-digit offset, a
        // space, the 5-digit generation, a space, "n", a space and a newline.
        pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (int o : offsets)
            pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        // /Size counts entry 0 as well; startxref gives the byte offset of the "xref" keyword.
        pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
               " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return pdf;
    }

private:
    QByteArray pContent;
};

// Cuts `text` into lines of at most `width` characters at spaces (or anywhere, for a word
// longer than a line).
QStringList Wrap(const QString& text, int width) {
    // With width 5, "ab cdefghijk" gives "ab", "cdefg", "hijk": the pending line is flushed before
    // a long word is cut. An empty text gives no lines.
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        QString w = word;
        while (w.size() > width) {
            if (!line.isEmpty()) {
                lines << line;
                line.clear();
            }
            lines << w.left(width);
            w = w.mid(width);
        }
        // The 1 is the joining space.
        if (!line.isEmpty() && line.size() + 1 + w.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + w;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

// The page is A4 (595 by 842 points). Text starts at y 800 and moves down 11.5 points per line,
// with a 50-point bottom margin.
QByteArray JobPdf(const JobRecord& r, const QString& prevHash, const QString& hash) {
    const wind::SpeedUnit& unit = UnitOf(r);
    const QString u = QString::fromUtf8(unit.label);
    PdfPage page;
    double y = 800;
    const double left = 50, bottom = 50, line = 11.5;
    page.Text(left, y, 15, true, QStringLiteral("Wind record of a job: ") + r.name);
    y -= 24;
    for (const auto& [label, value] : Facts(r, prevHash, hash)) {
        // Long values wrap at 72 characters into a column 150 points right of their bold label.
        const QStringList parts = Wrap(value, 72);
        page.Text(left, y, 9, true, label + QLatin1Char(':'));
        for (const QString& part : parts) {
            page.Text(left + 150, y, 9, false, part);
            y -= line;
        }
    }
    y -= 8;
    page.Text(left, y, 11, true,
              QStringLiteral("Wind (%1, at the anemometer; direction it comes from)").arg(u));
    y -= 15;
    const double cols[] = {left, left + 120, left + 190, left + 260, left + 330, left + 380};
    const QStringList heads = {QStringLiteral("Time (UTC)"), QStringLiteral("When"),
                               QStringLiteral("2-min mean"), QStringLiteral("10-min mean"),
                               QStringLiteral("Gust"),       QStringLiteral("Direction, level")};
    for (int i = 0; i < heads.size(); ++i)
        page.Text(cols[i], y, 9, true, heads[i]);
    y -= line;
    // Figures: the start, the end and as many of the 15-minute sets as leave room for the
    // state changes' first lines.
    const int room = int((y - bottom) / line);
    const int figureRoom = std::max(2, std::min(int(r.figures.size()), room / 2));
    int shownFigures = 0;
    for (int i = 0; i < r.figures.size(); ++i) {
        // The first and last sets are always shown. Middle ones are shown from the earliest while
        // fewer than figureRoom − 1 have been drawn, keeping one place for the last. With 40 sets
        // and room for 23, indices 0–21 and 39 are shown, and "17 more" is written.
        const bool edge = i == 0 || i == r.figures.size() - 1;
        if (!edge && shownFigures >= figureRoom - 1)
            continue;
        const JobFigures& f = r.figures[i];
        page.Text(cols[0], y, 9, false, Stamp(f.t));
        page.Text(cols[1], y, 9, false, f.kind);
        page.Text(cols[2], y, 9, false, Speed(f.mean2, unit));
        page.Text(cols[3], y, 9, false, Speed(f.mean10, unit));
        page.Text(cols[4], y, 9, false, Speed(f.gust, unit));
        page.Text(cols[5], y, 9, false,
                  (f.direction ? Degrees(f.direction) + QStringLiteral("°, ") : QString()) +
                      f.level);
        y -= line;
        ++shownFigures;
    }
    if (shownFigures < r.figures.size()) {
        page.Text(left, y, 9, false,
                  QStringLiteral("%1 more sets of figures in the CSV")
                      .arg(r.figures.size() - shownFigures));
        y -= line;
    }
    y -= 8;
    page.Text(left, y, 11, true, QStringLiteral("Changes of state"));
    y -= 15;
    int shown = 0;
    for (const JobEvent& e : r.events) {
        const QStringList parts = Wrap(e.level + QStringLiteral(": ") + e.reason, 78);
        // An event is drawn only if all its wrapped lines plus one spare line fit; the spare is
        // for the closing "more" line. At the first event that does not fit, the listing stops.
        if (y - line * (parts.size() + 1) < bottom)
            break;
        page.Text(cols[0], y, 9, false, Stamp(e.t));
        for (const QString& part : parts) {
            page.Text(cols[1], y, 9, false, part);
            y -= line;
        }
        ++shown;
    }
    // This counts both the events cut here for room and those the record itself left out.
    const int more = int(r.events.size()) - shown + r.eventsLeftOut;
    if (more > 0)
        page.Text(left, y, 9, false, QStringLiteral("%1 more changes in the CSV").arg(more));
    return page.Finish();
}

} // namespace gonogo
