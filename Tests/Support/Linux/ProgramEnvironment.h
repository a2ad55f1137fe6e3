#pragma once

#include <QProcessEnvironment>
#include <QString>

class QTemporaryDir;

namespace ProgramEnvironment {

// The environment the built program starts with under a test or bench: settings, data, logs
// and caches in folders below `home`, a runtime folder of its own (so that no other running
// instance takes the launch), English texts, trace lines on, and the model hub at
// `hubEndpoint`.
QProcessEnvironment inHome(const QTemporaryDir& home, const QString& hubEndpoint);

} // namespace ProgramEnvironment
