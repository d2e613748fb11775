#pragma once

#include <QString>

// Where the colour-library service lives on the session bus, for the service and
// its clients alike.
namespace tw::dbus {

inline const QString serviceName = QStringLiteral("com.tintwise.QORUnivColorLib");
inline const QString factoryPath = QStringLiteral("/QORUniversalColorLib");
inline const QString sessionPathPrefix = QStringLiteral("/QORUniversalColorLib/session/");
inline const QString factoryInterface = QStringLiteral("com.tintwise.QORUnivColorLib.Factory");
inline const QString sessionInterface = QStringLiteral("com.tintwise.QORUnivColorLib.IQORUniversalColorLib");
inline const QString errorPrefix = QStringLiteral("com.tintwise.QORUnivColorLib.Error.");

} // namespace tw::dbus
