// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/stations/wndStations.h"

#include "follow/StationsBoard.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QColor Palette[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                          QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
                          QColor(0xff, 0x7f, 0x0e), QColor(0x17, 0xbe, 0xcf)};

QColor ColourOf(int i) {
    return Palette[i % int(std::size(Palette))];
}

QString Figure(const std::optional<double>& v) {
    return v ? QString::number(*v, 'f', 1) : QStringLiteral("–");
}

// The arrow of a tile: where the wind goes, turned from "down" by its direction.
QString Arrow(const std::optional<int>& degrees) {
    static const QString arrows[] = {"↓", "↙", "←", "↖", "↑", "↗", "→", "↘"};
    return degrees ? arrows[((*degrees + 22) % 360) / 45] : QStringLiteral("–");
}

QString TileText(const StationTile& t) {
    const QString name = t.name.isEmpty() ? t.address : t.name;
    if (!t.reachable)
        return QStringLiteral("%1\nNot reached: %2").arg(name, t.problem);
    const QString age =
        t.ageSeconds ? QStringLiteral("%1 s ago").arg(qRound(*t.ageSeconds)) : QString();
    return QStringLiteral("%1\n%2 m/s, gust %3  %4 %5°\n%6 · %7 · %8")
        .arg(name, Figure(t.mean), Figure(t.gust), Arrow(t.direction),
             t.direction ? QString::number(*t.direction) : QStringLiteral("–"), age,
             t.quality.isEmpty() ? QStringLiteral("no reading") : t.quality, t.connection);
}

// The last hour of every station on one chart, each in its tile's colour.
class HourChart : public QWidget {
public:
    HourChart(const StationsBoard& board, QWidget* parent) : QWidget(parent), pBoard(board) {
        setMinimumSize(480, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect().adjusted(36, 8, -8, -20);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(area);
        double top = 5;
        for (const StationTile& t : pBoard.Tiles())
            for (const auto& point : t.hour)
                top = std::max(top, point.second);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QPointF(4, area.top() + 10), QString::number(std::ceil(top)));
        p.drawText(QPointF(4, area.bottom()), QStringLiteral("0"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (int i = 0; i < pBoard.Tiles().size(); ++i) {
            QPainterPath path;
            for (const auto& [t, v] : pBoard.Tiles()[i].hour) {
                const QPointF at(area.left() + area.width() * double(t - (now - 3600)) / 3600.0,
                                 area.bottom() - area.height() * v / top);
                path.elementCount() ? path.lineTo(at) : path.moveTo(at);
            }
            p.setPen(QPen(ColourOf(i), 2));
            p.drawPath(path);
        }
    }

private:
    const StationsBoard& pBoard;
};

} // namespace

wndStations::wndStations(const QStringList& pageAddresses, QWidget* parent)
    : QWidget(parent, Qt::Window), pBoard(new StationsBoard(this)) {
    setObjectName(QStringLiteral("wndStations"));
    setWindowTitle(QStringLiteral("Stations"));
    auto* layout = new QVBoxLayout(this);
    pTiles = new QGridLayout;
    layout->addLayout(pTiles);
    pChart = new HourChart(*pBoard, this);
    layout->addWidget(pChart, 1);
    if (pageAddresses.isEmpty())
        layout->insertWidget(
            0, new QLabel(QStringLiteral("No stations are listed: set \"StationsList:\" in the "
                                         "preferences file to their page addresses."),
                          this));
    connect(pBoard, &StationsBoard::changed, this, &wndStations::Show);
    pBoard->SetAddresses(pageAddresses);
}

wndStations::~wndStations() = default;

QStringList wndStations::TileTexts() const {
    QStringList texts;
    for (const StationTile& t : pBoard->Tiles())
        texts << TileText(t);
    return texts;
}

void wndStations::Show() {
    const QList<StationTile>& tiles = pBoard->Tiles();
    while (pLabels.size() < tiles.size()) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("StationTile%1").arg(pLabels.size()));
        label->setTextFormat(Qt::RichText);
        label->setOpenExternalLinks(true);
        label->setFrameShape(QFrame::StyledPanel);
        label->setStyleSheet(QStringLiteral("border-left: 4px solid %1; padding: 6px;")
                                 .arg(ColourOf(int(pLabels.size())).name()));
        pTiles->addWidget(label, int(pLabels.size()) / 3, int(pLabels.size()) % 3);
        pLabels.append(label);
    }
    for (int i = 0; i < pLabels.size(); ++i) {
        pLabels[i]->setVisible(i < tiles.size());
        if (i >= tiles.size())
            continue;
        QStringList lines = TileText(tiles[i]).toHtmlEscaped().split(QLatin1Char('\n'));
        lines[0] = QStringLiteral("<a href=\"%1\"><b>%2</b></a>")
                       .arg(tiles[i].address.toHtmlEscaped(), lines[0]);
        pLabels[i]->setText(lines.join(QStringLiteral("<br>")));
        pLabels[i]->setAccessibleName(TileText(tiles[i]));
    }
    pChart->update();
}
