// SPDX-License-Identifier: GPL-3.0-or-later
// ventaro-history-shot: a picture of the History window over a generated one-year history,
// drawn on the offscreen platform (for the user guide and for looking at it headless).
//
//     ventaro-history-shot OUT.png [RANGE_SECONDS]   (default 86400: the last 24 hours)
//     ventaro-history-shot OUT.png survey            (the Survey page: a 24 m hub, a 10 kW turbine)
#include "HistoryGenerator.h"
#include "history/HistoryStore.h"
#include "ui/history/HistoryWindow.h"
#include "ui/history/SurveyPage.h"
#include "wind/WindStatistics.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const char* const usage = "usage: ventaro-history-shot OUT.png [RANGE_SECONDS | survey]\n";
    if (args.size() > 1 && (args.at(1) == QLatin1String("--help") || args.at(1) == "-h")) {
        std::printf("%s", usage);
        return 0;
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const bool survey = args.size() > 2 && args.at(2) == QLatin1String("survey");
    const qint64 range = args.size() > 2 && !survey ? args.at(2).toLongLong() : 86400;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    HistoryGeneratorOptions options;
    options.end = QDateTime::currentSecsSinceEpoch();
    const HistoryGeneratorResult made = GenerateHistory(path, options);
    if (!made.error.isEmpty()) {
        std::fprintf(stderr, "ventaro-history-shot: %s\n", qPrintable(made.error));
        return 1;
    }
    // The live figures from the last ten minutes of the generated seconds.
    WindStatistics statistics;
    {
        HistoryStore store;
        store.Open(path, false, false);
        store.ForEachSecond(options.end - 600, options.end + 1, [&](const WindSecond& s) {
            const double dir = std::atan2(s.dirSin, s.dirCos) * 180.0 / M_PI;
            statistics.Add(s.t * 1000, s.Mean(),
                           s.dirN ? std::optional<int>(int(std::lround(dir + 360.0)) % 360)
                                  : std::nullopt);
        });
    }
    HistoryWindow window(nullptr, path);
    window.SetFiguresSource(
        [&statistics] { return statistics.Figures(QDateTime::currentMSecsSinceEpoch()); });
    window.SetUnit(QStringLiteral("KPH"), 3.6);
    window.SetAlarm(45.0);
    StationHealth health;
    health.connection = QStringLiteral("Connected");
    health.lastLine = QDateTime::currentDateTime();
    health.acceptedLastMinute = 300;
    health.rejectedLastMinute = 1;
    health.lastLogWrite = QDateTime::currentDateTime().addSecs(-40);
    health.lastPost = QStringLiteral("OK");
    window.SetHealth(health);
    window.resize(1180, 700);
    window.show();
    window.ShowRange(range);
    window.RefreshFigures();
    if (survey) {
        SurveyPage* page = window.surveyPage;
        page->edtAnemometerHeight->setText(QStringLiteral("10"));
        page->edtHubHeight->setText(QStringLiteral("24"));
        page->edtElevation->setText(QStringLiteral("300"));
        page->edtPowerCurve->setPlainText(
            QStringLiteral("m/s, kW\n3, 0\n4, 0.3\n5, 0.8\n6, 1.5\n7, 2.4\n8, 3.6\n9, 5\n10, 6.6\n"
                           "11, 8.2\n12, 9.4\n13, 10\n25, 10"));
        window.resize(1000, 820);
        window.tabs->setCurrentWidget(page);
        page->Refresh();
    }
    QApplication::processEvents();
    QImage picture = window.grab().toImage();
    // The Survey page has more detail: 256 colours keep its picture small for the guide.
    if (survey)
        picture = picture.convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither);
    if (!picture.save(args.at(1), "PNG")) {
        std::fprintf(stderr, "ventaro-history-shot: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    std::printf("%s\n", qPrintable(args.at(1)));
    return 0;
}
