#pragma once
// Reads a cloud HLS playlist of recordings. Each entry's file name carries the local wall-clock
// time of its first picture ("...2026Y12M14D10H00M00S00_10.ts"); the playlist is cut into parts
// at every "#EXT-X-DISCONTINUITY", and neighbouring entries are joined into continuous runs of
// recording. Entries of another shape (a title after the duration, CRLF line ends) are skipped.
// Any thread; no state.
#include "shell/interface/CloudStorageTypes.h"

#include <QByteArray>

void ParseCloudPlaylist(const QByteArray& body, CloudStorageRuns* runs, QVector<CloudStoragePart>* parts);
