// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Desktop.h"

#include <QStringList>

// Records desktop hand-offs ("url:<u>", "open:<path>", "reveal:<path>") instead of making them.
// `opens` and `reveals` are what it answers: false plays a desktop with no program set up.
class RecordingDesktop : public platform::Desktop {
public:
    bool OpenUrl(const QString& url) override {
        calls << QStringLiteral("url:") + url;
        return opens;
    }
    bool OpenPath(const QString& path) override {
        calls << QStringLiteral("open:") + path;
        return opens;
    }
    void RevealFile(const QString& path, std::function<void(bool shown)> done) override {
        calls << QStringLiteral("reveal:") + path;
        if (done)
            done(reveals);
    }
    QStringList calls;
    bool opens = true;
    bool reveals = true;
};
