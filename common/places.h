#pragma once

#include <QString>

// The phone's fixed locations. Each is the path given here; when the environment variable
// TARNEL_ROOT names a folder, it is taken under that folder instead, so that a desktop,
// a test or the demo has a phone's file system to work in. System tools are not places
// and are never remapped.
namespace Places {

inline constexpr const char *Phone = "/diska";
inline constexpr const char *Card = "/mmc/mmca1";
inline constexpr const char *System = "/ezxlocal";
inline constexpr const char *EzxSetup = "/ezxlocal/download/appwrite/setup";
inline constexpr const char *InstalledDB = "/ezxlocal/download/appwrite/am/InstalledDB";
inline constexpr const char *PlugCardDB = "/mmc/mmca1/.system/java/PlugCardDB";
inline constexpr const char *CardDownload = "/mmc/mmca1/.system/QTDownLoad/";
inline constexpr const char *PhoneDownload = "/diska/.system/QTDownLoad/";
inline constexpr const char *Kvm = "/usr/SYSjava/kvm";
inline constexpr const char *Notepad = "/usr/SYSqtapp/notepad/notepad";
inline constexpr const char *MediaPlayer = "/usr/SYSqtapp/mediaplayer/mediaplayer";
inline constexpr const char *ImageViewer = "/usr/language/preloadapps/qtapps/ifv/ifv-app";
inline constexpr const char *Browser = "/usr/SYSqtapp/opera/launcher";

// The one function that turns a phone location into a real path.
QString resolve(const QString &phonePath);

// The folder that TARNEL_ROOT names ("" when unset).
QString root();

} // namespace Places
