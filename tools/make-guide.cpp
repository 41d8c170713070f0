// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the user guide from Markdown into the PDF that ships beside the program.
//
//   ventaro-make-guide <guide.md> <output.pdf>
//
// Runs without a display (offscreen platform). The PDF is written next to the output path first
// and renamed into place, so an interrupted build never leaves a half-written guide.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cstdio>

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

    QTextDocument document;
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(10.5);
    document.setDefaultFont(body);
    document.setDefaultStyleSheet(QStringLiteral("code { font-family: 'DejaVu Sans Mono'; }"));
    // Pictures are named relative to the guide.
    const QUrl guideUrl = QUrl::fromLocalFile(QFileInfo(args.at(1)).absoluteFilePath());
    document.setBaseUrl(guideUrl);
    document.setMetaInformation(QTextDocument::DocumentUrl, guideUrl.toString());
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    if (document.isEmpty())
        return Fail(args.at(1) + QStringLiteral(" holds no text"));

    Polish(document);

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
        // print() paginates to the writer's page and numbers the pages at the bottom.
        document.print(&writer);
    }
    if (QFileInfo(partial).size() == 0)
        return Fail(QStringLiteral("nothing was written to ") + partial);
    QFile::remove(output);
    if (!QFile::rename(partial, output))
        return Fail(QStringLiteral("cannot write ") + output);
    return 0;
}
