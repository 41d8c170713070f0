// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes and file dialogs that answer at once and keep nothing, so a fuzzer neither
// blocks nor grows its memory with every input.
#include "platform/Dialogs.h"

class SilentDialogs : public platform::Dialogs {
public:
    void Message(const QString&, QObject*) override {}
    bool AskAction(const QString&, const QString&, const QString&, const QString&,
                   QObject*) override {
        return false;
    }
    QString SaveFile(const QString&, const QString&, const QString&, QObject*,
                     const platform::SaveFileOptions&) override {
        return {};
    }
};
