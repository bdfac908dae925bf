#pragma once
// The playback bar and time ruler of the cloud playback page, as the playback logic drives it.
// GUI thread.
#include "shell/interface/CloudStorageTypes.h"

class IUIVQVideoShowOneCloudStorageControl {
public:
    // Moves the cursor; force moves it even while the user drags it.
    virtual void SetCursorTime(const QDateTime& time, bool force) = 0;
    virtual QDateTime GetCursorTime() = 0;
    // Shows the pause button while playing and the play button otherwise.
    virtual void SetPlayState(bool playing) = 0;
    // The recorded runs of a day (null: none) and what the ruler holds for a day.
    virtual void SetDayRecords(const QDate& day, const CloudStorageRuns* runs) = 0;
    virtual CloudStorageRuns GetDayRecords(const QDate& day) = 0;
    // The ruler does not scroll before this time.
    virtual void SetEarliestTime(const QDateTime& time) = 0;
    // Removes every recorded run and repaints.
    virtual void ClearRecords() = 0;

protected:
    ~IUIVQVideoShowOneCloudStorageControl() = default;
};
