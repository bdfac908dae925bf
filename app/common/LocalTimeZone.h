#pragma once
// Local times and the C library. Without a TZ setting, glibc looks at /etc/localtime again (a
// file-system lookup) at every conversion of a local time, and Qt converts through it for every
// QDateTime in local time that is made or compared across daylight-saving states. The cloud's
// playlists carry one local time per entry: reading a long one spent most of its time there.
//
// UseSystemTimeZoneOnce sets TZ to ":/etc/localtime" (the system's zone, which glibc then reads
// once) when TZ is not set, and leaves a set TZ alone. A change of the system's time zone while
// the program runs takes effect at its next start. Call it first thing in main, before any
// thread starts (it changes the environment).
void UseSystemTimeZoneOnce();
