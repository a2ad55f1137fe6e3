#include "Support/Linux/ProgramEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ProgramEnvironment {

QProcessEnvironment inHome(const QTemporaryDir& home, const QString& hubEndpoint)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.insert(folder, home.filePath(folder));
    const QString runtime = home.filePath("XDG_RUNTIME_DIR");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("HF_ENDPOINT", hubEndpoint);
    environment.insert("LANGUAGE", "en_US");
    environment.insert("ELLOWMARCH_TRACE", "1");
    return environment;
}

} // namespace ProgramEnvironment
