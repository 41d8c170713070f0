#pragma once
#include "platform/Desktop.h"

#include <QStringList>

// Records desktop hand-offs ("url:<u>", "open:<path>", "reveal:<path>") instead of making them.
class RecordingDesktop : public platform::Desktop {
public:
    bool OpenUrl(const QString& url) override {
        calls << QStringLiteral("url:") + url;
        return true;
    }
    bool OpenPath(const QString& path) override {
        calls << QStringLiteral("open:") + path;
        return true;
    }
    bool RevealFile(const QString& path) override {
        calls << QStringLiteral("reveal:") + path;
        return true;
    }
    QStringList calls;
};
