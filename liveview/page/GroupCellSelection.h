#pragma once
// Implemented by a grid cell that wants to know when the live-view page moves the selection
// frame onto it or away from it. Cells without it are framed all the same.
class ICameraShowGroupCellSelection {
public:
    // selected: the cell gained (true) or lost (false) the selection; focus: the selection came
    // with the keyboard focus (a click, or the group being opened).
    virtual void OnGroupCellSelected(bool selected, bool focus) = 0;

protected:
    ~ICameraShowGroupCellSelection() = default;
};
