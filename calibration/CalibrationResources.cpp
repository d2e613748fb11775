#include "CalibrationResources.h"

#include <QFile>

// Outside any namespace, as Q_INIT_RESOURCE requires. The resources live in a static
// library, so they are registered on first use rather than by a static initialiser.
static void registerCalibrationResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(calibration);
        return true;
    }();
    (void)registered;
}

QByteArray CalibrationTextResource(int id)
{
    registerCalibrationResources();
    QFile file(QStringLiteral(":/lumetra/TEXT/%1").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
