#pragma once

#include <QString>

// The desktop's list of recently used files: the freedesktop bookmark file
// "recently-used.xbel" in the user's data folder, which file choosers and launchers of
// every desktop read and write.
QString RecentDocumentsFile();

// Adds `path` to that list for this program, or brings its entry up to date (its times
// and this program's count). The file is read whole and replaced by a complete new one
// beside it; every byte but the changed parts of this file's entry is kept as it was. A
// missing file is created. A file that cannot be read, is not a bookmark file in UTF-8
// or is larger than a few megabytes is left untouched and the answer is false; the user
// is told once in a run (see noticeOnce). So is a file that is not well-formed (two byte order marks, say),
// or one with an element of more than MaxRecentListAttributes attributes or an inline
// document type definition: the XML reader would take time quadratic in those.
bool AddToRecentDocuments(const QString &path, const QString &listFile = RecentDocumentsFile());

// Bookmarks of the desktop's toolkits carry four or five attributes an element.
constexpr int MaxRecentListAttributes = 64;

// Queues AddToRecentDocuments on a thread of its own, one update at a time in call order:
// the list is another program's file too, and an open never waits on it.
void AddToRecentDocumentsLater(const QString &path, const QString &listFile = RecentDocumentsFile());

// Waits until every queued update is done (-1: no bound). When `msecs` pass first, the
// updates not yet begun are dropped and only the one under way is waited for, at most
// `underWayMs` longer (-1: no bound); the answer is then false. An update still under
// way after that is not waited for by the end of the process either: the program ends
// without it (see RecentDocumentsUnderWay).
bool WaitForRecentDocuments(int msecs = -1, int underWayMs = -1);

// Whether an update is still being written (one a bounded wait left running).
bool RecentDocumentsUnderWay();

// How long the end of the program waits for the queued updates (each takes milliseconds
// on a disk that answers), and then for the one under way.
constexpr int kRecentDocumentsEndMs = 2000;
constexpr int kRecentDocumentUnderWayEndMs = 1000;
