#pragma once

#include <QString>

#include <QtGlobal>

namespace tw::dbus {

inline const QString serviceName = QStringLiteral("com.tintwise.QORUnivColorLib");
inline const QString factoryPath = QStringLiteral("/QORUniversalColorLib");
inline const QString sessionPathPrefix = QStringLiteral("/QORUniversalColorLib/session/");
inline const QString factoryInterface = QStringLiteral("com.tintwise.QORUnivColorLib.Factory");
inline const QString sessionInterface = QStringLiteral("com.tintwise.QORUnivColorLib.IQORUniversalColorLib");
inline const QString errorPrefix = QStringLiteral("com.tintwise.QORUnivColorLib.Error.");

// The largest reply the service sends. libdbus refuses arrays over 64 MiB by
// aborting the sender; the rest of the message (header, other arguments) gets
// 64 KiB of room.
inline constexpr qint64 busArrayLimit = qint64(64) * 1024 * 1024;
inline constexpr qint64 maxReplyBytes = busArrayLimit - 64 * 1024;

// maxReplyBytes, or less when QORUCLSRVR_MAX_REPLY_BYTES asks for less (tests).
qint64 replyLimit();

} // namespace tw::dbus
