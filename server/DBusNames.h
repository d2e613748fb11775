#pragma once

#include "ColorLibBusNames.h"

#include <QString>

#include <QtGlobal>

namespace tw::dbus {

// The largest reply the service sends. libdbus refuses arrays over 64 MiB by
// aborting the sender; the rest of the message (header, other arguments) gets
// 64 KiB of room.
inline constexpr qint64 busArrayLimit = qint64(64) * 1024 * 1024;
inline constexpr qint64 maxReplyBytes = busArrayLimit - 64 * 1024;

// maxReplyBytes, or less when QORUCLSRVR_MAX_REPLY_BYTES asks for less (tests).
qint64 replyLimit();

} // namespace tw::dbus
