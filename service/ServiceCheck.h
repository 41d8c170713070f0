#pragma once

#include <QString>

class QTextStream;
class ServicePrefs;

// --check: validates the loaded preferences and the port, and prints what the service would
// do, one fact a line. Returns the exit code: 0 when it could run as set up.
namespace ServiceCheck {
int Run(const ServicePrefs& prefs, QTextStream& out);
// An address as it may be shown: without user name, password or query, which may hold
// credentials.
QString Shown(const QString& url);
} // namespace ServiceCheck
