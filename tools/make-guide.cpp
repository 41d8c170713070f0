// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the user guide from Markdown into the PDF that ships beside the program.
//
//   ventaro-make-guide <guide.md> <output.pdf>
//
// Runs without a display (offscreen platform). The PDF is written next to the output path first
// and renamed into place, so an interrupted build never leaves a half-written guide.
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

// Qt's resolution for text laid out without a device, which print() uses for its margins.
Q_GUI_EXPORT int qt_defaultDpiX();
Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

// A guide is a few pages; anything far larger is the wrong file.
constexpr qint64 kMaxGuideBytes = 1024 * 1024;

int Fail(const QString& message) {
    std::fprintf(stderr, "ventaro-make-guide: %s\n", qPrintable(message));
    return 1;
}

// Print-friendly spacing and wrapping: Markdown paragraphs carry no margins of their own, code
// blocks would run off the page, and tables get single thin rules.
void Polish(QTextDocument& document) {
    QTextOption wrap = document.defaultTextOption();
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(wrap);

    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        QTextBlockFormat format = block.blockFormat();
        if (format.headingLevel() > 0) {
            format.setTopMargin(format.headingLevel() == 1 ? 0 : 14);
            format.setBottomMargin(6);
        } else if (format.hasProperty(QTextFormat::BlockCodeFence)) {
            format.setNonBreakableLines(false);
            format.setLeftMargin(12);
            format.setBackground(QColor(242, 244, 247));
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            QTextCharFormat code;
            code.setFontPointSize(8.5);
            cursor.mergeCharFormat(code);
        } else {
            format.setBottomMargin(qMax(format.bottomMargin(), 5.0));
        }
        cursor.setBlockFormat(format);
    }

    // Pictures no wider than the text (about 170 mm on A4, in the layout's points).
    constexpr double kTextWidth = 470.0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            // The document holds a loaded picture as its file's bytes.
            const QVariant resource =
                document.resource(QTextDocument::ImageResource, QUrl(image.name()));
            QImage picture = resource.value<QImage>();
            if (picture.isNull())
                picture = QImage::fromData(resource.toByteArray());
            if (picture.isNull() || picture.width() <= kTextWidth)
                continue;
            image.setWidth(kTextWidth);
            image.setHeight(kTextWidth * picture.height() / picture.width());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }

    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorderCollapse(true);
            format.setBorder(1);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderBrush(QColor(150, 160, 170));
            format.setCellPadding(3);
            format.setCellSpacing(0);
            format.setBottomMargin(8);
            table->setFormat(format);
        }
    }
}

// Lays the document out on the writer's pages as QTextDocument::print() would for a document
// without a page size of its own (2 cm frame margins inside the page's), so the program can
// look at the pages before they are drawn.
struct Pages {
    QSizeF size;
    int horizontalMargin = 0; // in the document's own units (print()'s 2 cm)
    int verticalMargin = 0;
};

Pages LayOut(QTextDocument& document, QPdfWriter& writer) {
    Pages pages;
    document.documentLayout()->setPaintDevice(&writer);
    pages.horizontalMargin = int((2 / 2.54) * qt_defaultDpiX());
    pages.verticalMargin = int((2 / 2.54) * qt_defaultDpiY());
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setLeftMargin(pages.horizontalMargin);
    frame.setRightMargin(pages.horizontalMargin);
    frame.setTopMargin(pages.verticalMargin);
    frame.setBottomMargin(pages.verticalMargin);
    document.rootFrame()->setFrameFormat(frame);
    pages.size = QSizeF(writer.width(), writer.height());
    document.setPageSize(pages.size);
    return pages;
}

// A heading must not end a page with its text on the next. The first heading whose following
// text starts on a later page, by its block number; -1 when there is none. Headings that start
// a page already (`broken`) are passed over: what follows them (a tall picture) may not fit
// under them on any page, and a later heading still deserves its text.
int FirstOrphanHeading(QTextDocument& document, const Pages& pages, const QList<int>& broken) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // The whole document laid out first, as for printing: the layout works lazily, and a block
    // asked about before the rest is laid out may not yet be where it will be printed.
    layout->documentSize();
    // The page of a block's first line: a line that does not fit is moved to the next page
    // while its block still starts on this one.
    const auto pageOf = [&](const QTextBlock& block) {
        double top = layout->blockBoundingRect(block).top();
        if (block.layout() && block.layout()->lineCount() > 0)
            top += block.layout()->lineAt(0).y();
        return int(top / pages.size.height());
    };
    // The page where the second line of a block ends (its first, when it has one line): a
    // heading keeps two lines of its text with it, so that the printer's own rounding of a
    // page's last line cannot leave the heading alone there.
    const auto pageOfTwoLines = [&](const QTextBlock& block) {
        const QRectF box = layout->blockBoundingRect(block);
        double bottom = box.top();
        if (const QTextLayout* lines = block.layout(); lines && lines->lineCount() > 0) {
            const QTextLine line = lines->lineAt(std::min(1, lines->lineCount() - 1));
            bottom += line.y() + line.height();
        } else {
            bottom = box.bottom();
        }
        return int(bottom / pages.size.height());
    };
    // A heading with less than three lines of text's room under it on its page.
    const double room = 3 * QFontMetricsF(document.defaultFont()).lineSpacing();
    const auto tooLow = [&](const QTextBlock& heading) {
        const double bottom = layout->blockBoundingRect(heading).bottom();
        const int page = pageOf(heading);
        return bottom + room > (page + 1) * pages.size.height() - pages.verticalMargin;
    };
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        const QTextBlock next = block.next();
        if (block.blockFormat().headingLevel() > 0 && next.isValid() &&
            !broken.contains(block.blockNumber()) &&
            (pageOf(next) > pageOf(block) || pageOfTwoLines(next) > pageOf(block) || tooLow(block)))
            return block.blockNumber();
    }
    return -1;
}

// Starts each of the blocks `numbers` on a new page.
void BreakBefore(QTextDocument& document, const QList<int>& numbers) {
    for (const int number : numbers) {
        const QTextBlock block = document.findBlockByNumber(number);
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(block).setBlockFormat(format);
    }
}

// The guide's document: its text, fonts, pictures and print-friendly spacing.
void Build(QTextDocument& document, const QString& markdown, const QUrl& guideUrl) {
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(10.5);
    document.setDefaultFont(body);
    document.setDefaultStyleSheet(QStringLiteral("code { font-family: 'DejaVu Sans Mono'; }"));
    // Pictures are named relative to the guide.
    document.setBaseUrl(guideUrl);
    document.setMetaInformation(QTextDocument::DocumentUrl, guideUrl.toString());
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    Polish(document);
}

// Draws every page with its number at the bottom right, as print() does.
void Print(const QTextDocument& document, QPdfWriter& writer, const Pages& pages) {
    QPainter painter(&writer);
    const double dpiScaleX = writer.logicalDpiX() / double(qt_defaultDpiX());
    const double dpiScaleY = writer.logicalDpiY() / double(qt_defaultDpiY());
    const QPointF numberAt(pages.size.width() - pages.horizontalMargin * dpiScaleX,
                           pages.size.height() - pages.verticalMargin * dpiScaleY +
                               QFontMetrics(document.defaultFont(), &writer).ascent() +
                               5 * writer.logicalDpiY() / 72.0);
    // The whole document laid out (the layout works lazily), then its pages.
    const int count = qMax(1, int(std::ceil(document.documentLayout()->documentSize().height() /
                                            pages.size.height())));
    for (int index = 0; index < count; ++index) {
        if (index > 0)
            writer.newPage();
        painter.save();
        painter.translate(0, -index * pages.size.height());
        const QRectF view(0, index * pages.size.height(), pages.size.width(), pages.size.height());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.setClipping(false);
        painter.setFont(document.defaultFont());
        const QString number = QString::number(index + 1);
        painter.drawText(qRound(numberAt.x() - painter.fontMetrics().horizontalAdvance(number)),
                         qRound(numberAt.y() + view.top()), number);
        painter.restore();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: ventaro-make-guide <guide.md> <output.pdf>\n");
        return 2;
    }

    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read ") + args.at(1));
    if (source.size() > kMaxGuideBytes)
        return Fail(args.at(1) + QStringLiteral(" is too large for a guide"));
    const QString markdown = QString::fromUtf8(source.readAll());

    const QUrl guideUrl = QUrl::fromLocalFile(QFileInfo(args.at(1)).absoluteFilePath());
    {
        QTextDocument document;
        document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
        if (document.isEmpty())
            return Fail(args.at(1) + QStringLiteral(" holds no text"));
    }

    const QString output = args.at(2);
    const QString partial = output + QStringLiteral(".part");
    QFile::remove(partial);
    {
        QPdfWriter writer(partial);
        writer.setTitle(QStringLiteral("Ventaro Instructions"));
        writer.setCreator(QStringLiteral("Ventaro"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        // The pages as print() makes them, numbered at the bottom, with no heading left at the
        // foot of a page. Each break moves what follows, so the document is made and laid out
        // afresh after each one (a laid-out document that changes is laid out again only as
        // far as it is asked, which would leave the pages after the change as they were).
        constexpr int kMaxBreaks = 200; // a guide has far fewer headings
        QList<int> breaks;
        std::unique_ptr<QTextDocument> document;
        Pages pages;
        for (int round = 0; round <= kMaxBreaks; ++round) {
            document = std::make_unique<QTextDocument>();
            Build(*document, markdown, guideUrl);
            BreakBefore(*document, breaks);
            pages = LayOut(*document, writer);
            const int orphan = FirstOrphanHeading(*document, pages, breaks);
            if (orphan < 0)
                break;
            breaks << orphan;
        }
        Print(*document, writer, pages);
    }
    if (QFileInfo(partial).size() == 0)
        return Fail(QStringLiteral("nothing was written to ") + partial);
    QFile::remove(output);
    if (!QFile::rename(partial, output))
        return Fail(QStringLiteral("cannot write ") + output);
    return 0;
}
