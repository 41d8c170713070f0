// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace platform {
namespace {

QWidget* ParentWindow(QObject* parent) {
    if (auto* widget = qobject_cast<QWidget*>(parent))
        return widget->window();
    return QApplication::activeWindow();
}

} // namespace

void DesktopDialogs::Message(const QString& text, QObject* parent) {
    QWidget* window = ParentWindow(parent);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ventaro"), text, QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText); // texts may carry outside input (board, web page)
    if (window)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
}

bool DesktopDialogs::AskAction(const QString& message, const QString& explanation,
                               const QString& actionCaption, const QString& cancelCaption,
                               QObject* parent) {
    QWidget* window = ParentWindow(parent);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ventaro"), message,
                    QMessageBox::NoButton, window);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(explanation);
    // The explanation may come from a web page: never let it render as rich text.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    QPushButton* action = box.addButton(actionCaption, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(cancelCaption, QMessageBox::RejectRole);
    box.setDefaultButton(action);
    box.setEscapeButton(cancel);
    if (window)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
    return box.clickedButton() == action;
}

QString DesktopDialogs::SaveFile(const QString& folder, const QString& prompt,
                                 const QString& suggestedName, QObject* parent,
                                 const SaveFileOptions& options) {
    QFileDialog dialog(ParentWindow(parent), prompt, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    if (!options.filters.isEmpty())
        dialog.setNameFilters(options.filters);
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}

QString DesktopDialogs::OpenFile(const QString& folder, const QString& prompt,
                                 const QStringList& filters, QObject* parent) {
    QFileDialog dialog(ParentWindow(parent), prompt, folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}

} // namespace platform
