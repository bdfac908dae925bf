#pragma once
// Reads a cloud HLS playlist of recordings. Each entry's file name carries the local wall-clock
// time of its first picture ("...2026Y12M14D10H00M00S00_10.ts"); the playlist is cut into parts
// at every "#EXT-X-DISCONTINUITY", and neighbouring entries are joined into continuous runs of
// recording. Entries of another shape (a title after the duration, CRLF line ends) are skipped.
//
// An entry is a line that ends in "#EXTINF:<digits and dots>," followed by the line of its
// address; the last "<yyyy>Y<MM>M<dd>D<hh>H<mm>M<ss>S<2 digits><one character><1 or 2 digits>
// <one character>ts" of that line gives its start and, in the 1 or 2 digits, its length in
// seconds. The text is read once, line by line: the time taken grows with its length.
//
// Any thread; no state. stop, when given, is checked as the reading goes (every few thousand
// lines): once it is set the reading ends soon and returns false, leaving runs and parts
// incomplete.
#include "shell/interface/CloudStorageTypes.h"

#include <QByteArray>

#include <atomic>

bool ParseCloudPlaylist(const QByteArray& body, CloudStorageRuns* runs, QVector<CloudStoragePart>* parts,
                        const std::atomic_bool* stop = nullptr);
