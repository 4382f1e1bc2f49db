#pragma once

#include <QString>

// Where the "favicon" provider keeps downloaded site icons. A file is named by
// the SHA-256 of the address segment it stands for (the segment before the file
// name, the host for a one-segment path), so the folder does not list the sites
// the user visits.
namespace SiteIconCache {

// The cache file of an icon address; empty when the address names no file
// (too short, or a segment that is empty, ".", ".." or holds "\").
QString fileFor(const QString& url, const QString& faviconFolder);

// Renames the files of the earlier layout, named by the segment itself, to
// their hashed names; one whose hashed file already exists, or that is empty,
// is removed. Files that already carry a hashed name, and downloads in progress
// (a hashed name with the downloader's ".part-" suffix), stay as they are.
void migrate(const QString& faviconFolder);

} // namespace SiteIconCache
